// The crossing from transport threads to the main thread, under many producers. Also
// built and run under ThreadSanitizer by the tsan preset (README).
#include "transport/EventChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Pump.h"
#include "engine/runtime/World.h"

namespace quill::transport {
namespace {

struct Numbered {
  int producer;
  int sequence;
};

TEST(EventChannelTest, ManyProducersLoseNothingAndKeepEachOnesOrder) {
  engine::World world;
  constexpr int kProducers = 8;
  constexpr int kEach = 5000;
  // These counters are plain, unlocked variables because the handler is expected to run only on
  // the thread that pumps the world; offMainThread checks just that.
  std::vector<int> next(kProducers, 0);
  int outOfOrder = 0;
  int received = 0;
  const auto mainThread = std::this_thread::get_id();
  int offMainThread = 0;
  auto channel =
      std::make_shared<EventChannel<Numbered>>(world.mainThreadQueue(), [&](Numbered& event) {
        if (std::this_thread::get_id() != mainThread) ++offMainThread;
        if (event.sequence != next[event.producer]) ++outOfOrder;
        // Continues from the event that came, not from the one expected, so a single gap counts
        // once: 0, 1, 3, 4 gives one.
        next[event.producer] = event.sequence + 1;
        ++received;
      });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) channel->Push(Numbered{p, i});
    });
  }
  ASSERT_TRUE(test::PumpUntil(world, [&] { return received == kProducers * kEach; }));
  for (auto& producer : producers) producer.join();
  // The wait stops at exactly 40000 events, so a duplicate would only show in further frames.
  test::PumpFrames(world, 2);
  EXPECT_EQ(received, kProducers * kEach);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(offMainThread, 0);
}

TEST(EventChannelTest, NothingArrivesAfterDetachWhileProducersGoOn) {
  engine::World world;
  // Atomic because the producers read it; the other variables belong to the main thread.
  std::atomic<bool> stop{false};
  int received = 0;
  int afterDetach = 0;
  bool detached = false;
  auto channel = std::make_shared<EventChannel<int>>(world.mainThreadQueue(), [&](int&) {
    ++received;
    if (detached) ++afterDetach;
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&] {
      while (!stop.load()) channel->Push(1);
    });
  }
  // Waiting for a good number of events makes sure the channel is in full use when it is detached.
  ASSERT_TRUE(test::PumpUntil(world, [&] { return received > 1000; }));
  // Called between frames on the thread that runs the handler, so no call is under way when the
  // flag is set.
  channel->Detach();
  detached = true;
  test::PumpFrames(world, 10);
  stop.store(true);
  for (auto& producer : producers) producer.join();
  // With the producers joined, nothing more can be pushed, and these frames would deliver what was
  // still waiting.
  test::PumpFrames(world, 2);
  EXPECT_EQ(afterDetach, 0);
}

TEST(EventChannelTest, AThrowingHandlerCostsOnlyItsOwnEvent) {
  engine::World world;
  std::vector<int> seen;
  auto channel = std::make_shared<EventChannel<int>>(world.mainThreadQueue(), [&](int& n) {
    seen.push_back(n);
    // Thrown after recording, so 2 is in the list as well.
    if (n == 2) throw std::runtime_error("script error in a callback");
  });
  for (int i = 1; i <= 4; ++i) channel->Push(i);
  // One step has to deliver the four events; the throw may not put off 3 and 4.
  world.loop().Step();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quill::transport
