/*
 * Checks the queue first on one thread, for order, peeking, clearing and reuse, and then with
 * eight threads filling it while the test thread drains it.
 */
#include "sockets/FastSafeQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quill {
namespace {

TEST(FastSafeQueue, FirstInFirstOutAndClear) {
  sockets::FastSafeQueue<int> queue;
  // Starts at 7 so that the 0 below proves a failed dequeue overwrites it.
  int out = 7;
  EXPECT_FALSE(queue.TryDequeue(out));
  EXPECT_EQ(out, 0) << "an empty poll gives the default value";
  queue.Enqueue(1);
  queue.Enqueue(2);
  // Peeking leaves the item in place, so the count is still 2.
  EXPECT_TRUE(queue.TryPeek(out));
  EXPECT_EQ(out, 1);
  EXPECT_EQ(queue.Count(), 2);
  queue.Clear();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_TRUE(queue.IsEmpty());
  queue.Enqueue(3);
  queue.Enqueue(4);
  ASSERT_TRUE(queue.TryDequeue(out));
  EXPECT_EQ(out, 3);
  ASSERT_TRUE(queue.TryDequeue(out));
  EXPECT_EQ(out, 4);
}

// Many producers, one consumer: every item arrives once and each producer's items keep
// their order. Run it under ThreadSanitizer (the tsan preset) for the data-race half.
TEST(FastSafeQueue, ManyProducersOneConsumer) {
  constexpr int kProducers = 8;
  constexpr int kItems = 20000;
  sockets::FastSafeQueue<std::pair<int, int>> queue;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kItems; ++i) queue.Enqueue({p, i});
    });
  }
  // The sequence number due next from each producer. After items 0 and 1 it is 2, so a lost,
  // repeated or overtaken item fails the comparison.
  std::vector<int> next(kProducers, 0);
  int received = 0;
  while (received < kProducers * kItems) {
    std::pair<int, int> item;
    // Empty only means the producers are behind; the loop ends by the number received.
    if (!queue.TryDequeue(item)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(item.second, next[item.first]) << "producer " << item.first;
    ++next[item.first];
    ++received;
  }
  for (auto& t : producers) t.join();
  EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
}  // namespace quill
