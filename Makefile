# The two commands of the README: `make demo` and `make test`. Each installs what is missing.
.PHONY: deps test demo dist bench fuzz soak clean

deps:
	@bash scripts/install-deps.sh

test: deps
	@bash scripts/test.sh

demo: deps
	@bash scripts/demo.sh

dist: deps
	@bash scripts/dist.sh

clean:
	rm -rf build dist

# The libFuzzer targets, built with clang in build/fuzz, FUZZ_SECONDS each (make fuzz FUZZ_SECONDS=300).
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)
