// What mirewatch_mm prints, built from its fixed formats: the one copy the unit tests and
// the testbed drivers both compare with.
#pragma once

#include <string>
#include <utility>
#include <vector>

inline const std::string kMireEnableText = "[-] Mirewatch - Enable\n";
inline const std::string kMireDisableText = "[-] Mirewatch - Disable\n";
inline const std::string kMireHeaderText = " Attacker IP\t|\tPacket\n--------------------------------\n";
inline const std::string kMireFooterText = "--------------------------------\n";
inline const char kRowFormat[] = " %d.%d.%d.%d\t|\t%d\n";

// One row of the mire_status table.
inline std::string MireRowText(const std::string &address, int packets)
{
	return " " + address + "\t|\t" + std::to_string(packets) + "\n";
}

// The whole mire_status answer: the switch's state, then the table of (address, packets).
inline std::string MireStatus(bool enabled, const std::vector<std::pair<std::string, int>> &rows)
{
	std::string text = (enabled ? kMireEnableText : kMireDisableText) + kMireHeaderText;
	for (const auto &[address, count] : rows)
		text += MireRowText(address, count);
	return text + kMireFooterText;
}

// The same texts as RecordingHost's trace shows them.
inline const std::string kEnableLine = "ConPrint " + kMireEnableText;
inline const std::string kDisableLine = "ConPrint " + kMireDisableText;
inline const std::string kHeaderLine = "ConPrint " + kMireHeaderText;
inline const std::string kFooterLine = "ConPrint " + kMireFooterText;

inline std::string RowLine(const std::string &address, int packets)
{
	return "ConPrintf " + MireRowText(address, packets);
}
