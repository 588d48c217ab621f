// Which library image an address lies in, asked of the system's loader rather than of the
// libraries the test holds open, so that a library pinned after its last close still shows.
#pragma once

#include <string>

namespace load_order
{
// The file name (no folder, lower case) of the loaded image that holds address; empty when
// no loaded image does, as for an address of a library that has left memory.
std::string ImageNameAt(const void *address);

// name in lower case, without its folder.
std::string BaseName(const std::string &path);
} // namespace load_order
