/*
 * Asks the dynamic loader which image holds an address and returns its bare name.
 */
#include <dlfcn.h>

#include "image_name.h"

namespace load_order
{
std::string ImageNameAt(const void *address)
{
	Dl_info info{};
	// dladdr returns 0 when it finds no image, unlike calls where 0 means success.
	if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
		return "";
	return BaseName(info.dli_fname);
}
} // namespace load_order
