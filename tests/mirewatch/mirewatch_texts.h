// What mirewatch_mm prints, as RecordingHost's trace shows it.
#pragma once

#include <string>

inline const std::string kEnableLine = "ConPrint [-] Mirewatch - Enable\n";
inline const std::string kDisableLine = "ConPrint [-] Mirewatch - Disable\n";
inline const std::string kHeaderLine = "ConPrint  Attacker IP\t|\tPacket\n--------------------------------\n";
inline const std::string kFooterLine = "ConPrint --------------------------------\n";
inline const char kRowFormat[] = " %d.%d.%d.%d\t|\t%d\n";

// One row of the mire_status table.
inline std::string RowLine(const std::string &address, int packets)
{
	return "ConPrintf  " + address + "\t|\t" + std::to_string(packets) + "\n";
}
