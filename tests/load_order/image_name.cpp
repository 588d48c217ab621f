/*
 * Reduces paths to bare lower-case names, changing only the letters A to Z.
 */
#include "image_name.h"

namespace load_order
{
std::string BaseName(const std::string &path)
{
	// Without a slash, npos + 1 wraps to 0 and the whole path is kept.
	std::string name = path.substr(path.find_last_of("/\\") + 1);
	for (char &c : name)
		c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
	return name;
}
} // namespace load_order
