/*
 * Checks the two ways of handing work to the engine's next frame: messages addressed to an object
 * and handler by name, and functions posted to the main-thread queue. Nothing posted runs at once,
 * so each test posts, steps the loop and then looks at what arrived. Posting is done from other
 * threads as well, while the handlers and functions run on the main thread during the step. Failed
 * deliveries and exceptions end up in the log, which the tests read through a LogCapture.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/Engine.h"

namespace quill::engine {
namespace {

struct Listener : Behaviour {
  std::vector<std::string> received;
  // Handlers are registered by name in the constructor, so they are in place before the object can
  // be sent anything. The function keeps this, so it must not be called after the component is
  // gone.
  Listener() {
    RegisterMessageHandler("OnNativeMsg",
                           [this](const std::string& text) { received.push_back(text); });
  }
};

TEST(Messages, AreDeliveredAtTheStartOfTheNextFrameToEveryHandler) {
  World world;
  GameObject* target = GameObject::Create("NativeMsgListener");
  auto* first = target->AddComponent<Listener>();
  auto* second = target->AddComponent<Listener>();
  world.PostMessage("NativeMsgListener", "OnNativeMsg", "hello");
  // Posting only queues the message; neither listener has it before the frame runs.
  EXPECT_TRUE(first->received.empty());
  world.loop().Step();
  EXPECT_EQ(first->received, std::vector<std::string>{"hello"});
  EXPECT_EQ(second->received, std::vector<std::string>{"hello"});
}

TEST(Messages, ToAMissingObjectOrMethodAreDroppedWithALineNamingBoth) {
  World world;
  GameObject* target = GameObject::Create("Listener");
  auto* listener = target->AddComponent<Listener>();
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->AddComponent<Listener>();
  // A message looks for an active object, so this one counts as missing although it exists and has
  // the handler.
  hidden->SetActive(false);
  LogCapture capture;
  world.PostMessage("Nobody", "OnNativeMsg", "x");
  world.PostMessage("Listener", "NoSuchMethod", "y");
  world.PostMessage("Hidden", "OnNativeMsg", "z");
  // Delivery, and so the three warnings, happens in this step, not in the posts. Each dropped
  // message gets a line of its own.
  world.loop().Step();
  EXPECT_TRUE(listener->received.empty());
  EXPECT_TRUE(
      capture.Contains(LogLevel::Warning, "\"OnNativeMsg\" dropped: no active object \"Nobody\""))
      << capture.Text();
  EXPECT_TRUE(capture.Contains(LogLevel::Warning,
                               "\"NoSuchMethod\" dropped: object \"Listener\" has no handler"))
      << capture.Text();
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "no active object \"Hidden\"")) << capture.Text();
}

TEST(Messages, AHandlerThatThrowsIsLoggedAndTheOthersStillRun) {
  World world;
  GameObject* target = GameObject::Create("T");
  struct Faulty : Behaviour {
    Faulty() {
      RegisterMessageHandler("OnNativeMsg",
                             [](const std::string&) { throw std::runtime_error("bad message"); });
    }
  };
  // Added before the listener, so that the exception comes first and would cost the listener its
  // message if it ended the delivery.
  target->AddComponent<Faulty>();
  auto* listener = target->AddComponent<Listener>();
  LogCapture capture;
  world.PostMessage("T", "OnNativeMsg", "m");
  world.loop().Step();
  EXPECT_EQ(listener->received, std::vector<std::string>{"m"});
  EXPECT_TRUE(
      capture.Contains(LogLevel::Error, "Exception in OnNativeMsg of \"T\" (Faulty): bad message"))
      << capture.Text();
}

TEST(MainThreadQueue, WorkPostedFromOtherThreadsRunsInOrderOnTheMainThread) {
  World world;
  GameObject::Create("Listener")->AddComponent<Listener>();
  std::vector<int> order;
  std::vector<bool> onMain;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&world, &order, &onMain, t] {
      for (int i = 0; i < 100; ++i) {
        // The vectors need no lock, because they are touched by the posted functions on the main
        // thread and not by the workers themselves. The value holds both thread and position: 2037
        // is post 37 of thread 2.
        world.mainThreadQueue().Post([&world, &order, &onMain, t, i] {
          order.push_back(t * 1000 + i);
          onMain.push_back(world.isMainThread());
        });
      }
      world.PostMessage("Listener", "OnNativeMsg", std::to_string(t));
    });
  }
  // Joining before the step makes sure that all 4 x 100 functions and the four messages are queued
  // when the frame begins.
  for (auto& thread : threads) thread.join();
  world.loop().Step();
  ASSERT_EQ(order.size(), 400u);
  EXPECT_EQ(std::count(onMain.begin(), onMain.end(), true), 400);
  // Each thread's own posts keep their order.
  for (int t = 0; t < 4; ++t) {
    int last = -1;
    for (int v : order) {
      // The threads may interleave in any way, so the order is checked for one thread at a time by
      // skipping the values of the others.
      if (v / 1000 != t) continue;
      EXPECT_GT(v % 1000, last);
      last = v % 1000;
    }
  }
  EXPECT_EQ(GameObject::Find("Listener")->GetComponent<Listener>()->received.size(), 4u);
}

TEST(MainThreadQueue, WorkPostedWhileDrainingWaitsForTheNextFrame) {
  World world;
  int runs = 0;
  // The function posts itself again each time it runs. A queue that kept draining until it was
  // empty would never finish the first step; taking just what was there at the start gives one run
  // a frame, so two.
  std::function<void()> again = [&] {
    ++runs;
    world.mainThreadQueue().Post(again);
  };
  world.mainThreadQueue().Post(again);
  world.loop().Step();
  world.loop().Step();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace quill::engine
