// A thread-local counter: the library gets a PT_TLS segment.
static __thread int t_Calls;

extern "C" __attribute__((visibility("default"))) int CountCall()
{
	return ++t_Calls;
}
