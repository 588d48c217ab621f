# The two commands of the README: `make demo` and `make test`. Each installs what is missing.
.PHONY: deps test demo dist bench fuzz soak soak-attack clean format

deps:
	@bash scripts/install-deps.sh

test: deps
	@bash scripts/test.sh

demo: deps
	@bash scripts/demo.sh

dist: deps
	@bash scripts/dist.sh

# The benchmarks on the 32-bit build that ships: tables and pictures in build/bench-i686/results.
bench:
	@bash scripts/install-deps.sh libbenchmark-dev libbenchmark-dev:i386 gnuplot-nox python3 nftables
	@bash scripts/bench.sh

clean:
	rm -rf build dist

# The soak run: floods from 100,000 sources with both modules loaded, about SOAK_SECONDS
# long (make soak SOAK_SECONDS=600); not part of make test.
SOAK_SECONDS ?= 240
soak: deps
	@SOAK_SECONDS=$(SOAK_SECONDS) bash scripts/soak.sh

# Attack mode's soak: a calm server with 16 clients and queries never enters attack mode in
# SOAK_ATTACK_SECONDS (default 600); floods start it within 1 s and it ends after them.
SOAK_ATTACK_SECONDS ?= 600
soak-attack: deps
	@SOAK_ATTACK_SECONDS=$(SOAK_ATTACK_SECONDS) python3 scripts/soak_attack.py

# The libFuzzer targets, built with clang in build/fuzz, FUZZ_SECONDS each (make fuzz FUZZ_SECONDS=300).
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

# Formats every C++ file as .clang-format says; CI checks the same (scripts/check-format.sh).
format:
	@bash scripts/check-format.sh --fix
