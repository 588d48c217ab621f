// The yardsticks the modules are measured against: the engine's bare receive, and finding
// a sender by walking an insertion-ordered list from the front.
#include <benchmark/benchmark.h>

#include <string>

#include "support/loopback.h"
#include "support/substitute_receive.h"

using namespace bench_support;

namespace
{
// One recvfrom through the default slot that finds nothing waiting.
void BM_BareReceiveNothingWaiting(benchmark::State &state)
{
	Loopback loopback;
	char buffer[2048];
	unsigned char address[16];
	for (auto _ : state)
	{
		int length = sizeof(address);
		benchmark::DoNotOptimize(g_pVCR->Hook_recvfrom(
			loopback.receiver->Handle(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(address), &length));
	}
}
BENCHMARK(BM_BareReceiveNothingWaiting);

// One recvfrom through the default slot of an empty datagram that is waiting.
void BM_BareReceiveWaitingEmpty(benchmark::State &state)
{
	TimeWaitingEmptyReceives(state, g_pVCR->Hook_recvfrom);
}
BENCHMARK(BM_BareReceiveWaitingEmpty);

// The records as a doubly linked list in insertion order, each its own heap object.
struct Node
{
	int octet1, octet2, octet3, octet4, packets;
	Node *pPrev;
	Node *pNext;
};

void BM_ListWalkKnownSender(benchmark::State &state)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	Node *pHead = nullptr;
	Node *pTail = nullptr;
	for (std::uint32_t sender : AllSenders(count))
	{
		const auto *bytes = reinterpret_cast<const unsigned char *>(&sender);
		Node *pNode = new Node{bytes[0], bytes[1], bytes[2], bytes[3], 1, pTail, nullptr};
		(pTail != nullptr ? pTail->pNext : pHead) = pNode;
		pTail = pNode;
	}
	const std::vector<std::uint32_t> visits = RandomVisits(count, 1 << 16);
	std::size_t next = 0;
	for (auto _ : state)
	{
		const auto *bytes = reinterpret_cast<const unsigned char *>(&visits[next]);
		next = (next + 1) & (visits.size() - 1);
		for (Node *pNode = pHead; pNode != nullptr; pNode = pNode->pNext)
		{
			if (pNode->octet1 == bytes[0] && pNode->octet2 == bytes[1] && pNode->octet3 == bytes[2] &&
				pNode->octet4 == bytes[3])
			{
				++pNode->packets;
				break;
			}
		}
	}
	for (Node *pNode = pHead; pNode != nullptr;)
	{
		Node *pNext = pNode->pNext;
		delete pNode;
		pNode = pNext;
	}
}
BENCHMARK(BM_ListWalkKnownSender)->Arg(1)->Arg(1000)->Arg(100000)->Arg(1000000);
} // namespace
