// Work queued from another thread while platforms come and go: a wake-up
// reaches a platform until its destructor begins and never after, and the
// work waits for the next loop. ThreadSanitizer (the sanitizer stage of the
// test command) checks the first; a platform here keeps its own state as a
// host does, unguarded but for the application's ordering.
#include <gtest/gtest.h>

#include <memory>

#include "tests/core/QueueingThread.h"
#include "ui/core/Application.h"

using namespace ui;

namespace {

class TProbePlatform : public IPlatform {
 public:
  TProbePlatform() : FPrevious(Application().Platform()) { Application().SetPlatform(this); }
  ~TProbePlatform() override {
    Application().RemovePlatform(this, FPrevious);
    // What a host frees (its windows, its wake-up channel) goes here.
    FWakeUps = -1;
  }
  std::unique_ptr<IFormHost> CreateFormHost(TForm&) override { return nullptr; }
  void RunLoop() override {}
  void WakeUp() override { ++FWakeUps; }

 private:
  IPlatform* FPrevious;
  long FWakeUps = 0;
};

}  // namespace

TEST(PlatformQueue, NoWakeUpReachesAPlatformOnceItsDestructorHasBegun) {
  test::TQueueingThread other;
  for (int round = 0; round < 20; ++round) {
    auto platform = std::make_unique<TProbePlatform>();
    other.RunUntilQueued(100);  // it is woken meanwhile
    platform.reset();
    Application().ProcessQueued();
  }
  other.Stop();
  // What was queued with no platform in place waits for the next loop.
  int late = 0;
  Application().Queue([&late] { ++late; });
  EXPECT_FALSE(Application().Platform());
  Application().ProcessQueued();
  EXPECT_EQ(late, 1);
  EXPECT_EQ(other.Ran(), other.Queued());
}
