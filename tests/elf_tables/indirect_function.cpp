// Functions the loader picks by calling a resolver (STT_GNU_IFUNC): an exported one, and a
// local one that leaves an R_386_IRELATIVE relocation.
extern "C"
{
	static int Plain()
	{
		return 1;
	}

	static int (*Resolve())()
	{
		return Plain;
	}

	__attribute__((visibility("default"))) int Picked() __attribute__((ifunc("Resolve")));
	static int PickedInside() __attribute__((ifunc("Resolve")));

	__attribute__((visibility("default"))) int CallPickedInside()
	{
		return PickedInside();
	}
}
