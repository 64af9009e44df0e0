#include "web/WebChannelPump.h"

#include <gtest/gtest.h>

#include <thread>

#include "web/ReconnectBackoff.h"

namespace quill::web {
namespace {

TEST(WebChannelPump, TwentyFivePacketsGoOutTenTenFiveEveryFourthFrame) {
  WebChannelPump pump;
  for (int i = 0; i < 25; ++i) pump.Push(net::PacketInfo{i, 1, {}, 1});
  std::vector<int> order;
  std::vector<int> perFrame;
  for (int frame = 0; frame < 16; ++frame)
    perFrame.push_back(pump.Step([&](net::PacketInfo& p) { order.push_back(p.CmdID); }));
  EXPECT_EQ(perFrame, (std::vector<int>{0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 0}));
  ASSERT_EQ(order.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(pump.Count(), 0);
}

TEST(WebChannelPump, PacketsPushedFromAnotherThreadAllArrive) {
  WebChannelPump pump;
  std::thread producer([&] {
    for (int i = 0; i < 1000; ++i) pump.Push(net::PacketInfo{i, 1, {}, 1});
  });
  int received = 0;
  int next = 0;
  while (received < 1000) {
    pump.Step([&](net::PacketInfo& p) {
      EXPECT_EQ(p.CmdID, next++);
      ++received;
    });
    if (received < 1000) std::this_thread::yield();
  }
  producer.join();
}

TEST(WebChannelPump, ADispatchMayClearTheQueue) {
  WebChannelPump pump;
  for (int i = 0; i < 5; ++i) pump.Push(net::PacketInfo{i, 1, {}, 1});
  int calls = 0;
  for (int frame = 0; frame < 4; ++frame)
    pump.Step([&](net::PacketInfo&) {
      ++calls;
      pump.Clear();
    });
  EXPECT_EQ(calls, 1);
}

TEST(ReconnectBackoff, ImmediateThenDoublingUpToFiveSeconds) {
  ReconnectBackoff backoff;
  std::vector<double> delays;
  for (int i = 0; i < 8; ++i) delays.push_back(backoff.NextDelay());
  EXPECT_EQ(delays, (std::vector<double>{0, 0.5, 1, 2, 4, 5, 5, 5}));
  backoff.Reset();
  EXPECT_EQ(backoff.NextDelay(), 0);
  EXPECT_EQ(backoff.NextDelay(), 0.5);
}

}  // namespace
}  // namespace quill::web
