// A fresh directory under the system's temporary directory, removed with its content.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TempDir
{
public:
	TempDir()
	{
		static unsigned int s_Counter = 0;
		std::random_device random;
		const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
		path = std::filesystem::temp_directory_path() /
			("quenchline-" + std::to_string(random()) + "-" + std::to_string(ticks) + "-" +
				std::to_string(++s_Counter));
		std::filesystem::create_directories(path);
	}
	~TempDir()
	{
		std::error_code ignored;
		std::filesystem::remove_all(path, ignored);
	}
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	std::filesystem::path path;
};

// The file's bytes as they lie on disk (line ends included), or "" when it is missing.
inline std::string ReadBytes(const std::filesystem::path &file)
{
	std::ifstream in(file, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the C library writes for one "\n" in text mode.
#if defined(_WIN32)
inline const std::string kLineEnd = "\r\n";
#else
inline const std::string kLineEnd = "\n";
#endif
