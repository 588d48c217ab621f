#include "player_list.h"
#include "eiface.h"
#include "inetchannelinfo.h"

PlayerList g_PlayerList;

namespace
{
// A decimal number of 1 to maxDigits digits, without a leading zero (except "0" itself), of at
// most max. Leaves *ppText after it.
bool ReadDecimal(const char **ppText, int maxDigits, unsigned int max, unsigned int *pValue)
{
	const char *p = *ppText;
	unsigned int value = 0;
	int digits = 0;
	while (*p >= '0' && *p <= '9')
	{
		if (++digits > maxDigits || (digits == 2 && value == 0))
			return false;
		value = value * 10 + static_cast<unsigned int>(*p - '0');
		++p;
	}
	if (digits == 0 || value > max)
		return false;
	*ppText = p;
	*pValue = value;
	return true;
}

bool Precedes(const PlayerEndpoint &a, const PlayerEndpoint &b)
{
	return a.address < b.address || (a.address == b.address && a.port < b.port);
}

bool SameEndpoint(const PlayerEndpoint &a, const PlayerEndpoint &b)
{
	return a.address == b.address && a.port == b.port;
}

// Puts endpoint in its sorted place among the count entries of pPlayers, unless it is there
// already; returns the new count.
int InsertSorted(PlayerEndpoint *pPlayers, int count, const PlayerEndpoint &endpoint)
{
	int position = count;
	while (position > 0 && Precedes(endpoint, pPlayers[position - 1]))
		--position;
	if (position > 0 && SameEndpoint(endpoint, pPlayers[position - 1]))
		return count;
	for (int i = count; i > position; --i)
		pPlayers[i] = pPlayers[i - 1];
	pPlayers[position] = endpoint;
	return count + 1;
}
} // namespace

bool ParsePlayerAddress(const char *pszText, PlayerEndpoint *pEndpoint)
{
	if (pszText == nullptr)
		return false;
	const char *p = pszText;
	unsigned int address = 0;
	for (int part = 0; part < 4; ++part)
	{
		unsigned int value = 0;
		if (!ReadDecimal(&p, 3, 255, &value) || *p != (part < 3 ? '.' : ':'))
			return false;
		++p;
		address = (address << 8) | value;
	}
	unsigned int port = 0;
	if (!ReadDecimal(&p, 5, 65535, &port) || port == 0 || *p != '\0')
		return false;
	pEndpoint->address = address;
	pEndpoint->port = static_cast<unsigned short>(port);
	return true;
}

void PlayerList::Refresh(IVEngineServer *pEngine, int maxClients, int nChangingIndex, const char *pszChangingAddress)
{
	PlayerEndpoint found[MAX_PLAYER_SLOTS];
	int count = 0;
	if (maxClients > MAX_PLAYER_SLOTS)
		maxClients = MAX_PLAYER_SLOTS;
	for (int index = 1; pEngine != nullptr && index <= maxClients; ++index)
	{
		const char *pszAddress = pszChangingAddress;
		if (index != nChangingIndex)
		{
			const INetChannelInfo *pChannel = pEngine->GetPlayerNetInfo(index);
			pszAddress = pChannel != nullptr ? pChannel->GetAddress() : nullptr;
		}
		// "loopback" and every other text that is not an address:port fail to parse.
		PlayerEndpoint endpoint;
		if (ParsePlayerAddress(pszAddress, &endpoint))
			count = InsertSorted(found, count, endpoint);
	}
	Adopt(found, count);
}

void PlayerList::Clear()
{
	Adopt(nullptr, 0);
}

bool PlayerList::Contains(unsigned int address, unsigned short port) const
{
	// Asked for each datagram while the list is kept: halved along the sorted entries.
	const PlayerEndpoint wanted = {address, port};
	int low = 0;
	int high = m_nCount;
	while (low < high)
	{
		const int middle = low + (high - low) / 2;
		if (Precedes(m_Players[middle], wanted))
			low = middle + 1;
		else
			high = middle;
	}
	return low < m_nCount && SameEndpoint(m_Players[low], wanted);
}

void PlayerList::Adopt(const PlayerEndpoint *pPlayers, int count)
{
	bool bSame = count == m_nCount;
	for (int i = 0; bSame && i < count; ++i)
		bSame = SameEndpoint(pPlayers[i], m_Players[i]);
	if (bSame)
		return;
	for (int i = 0; i < count; ++i)
		m_Players[i] = pPlayers[i];
	m_nCount = count;
	++m_nGeneration;
}
