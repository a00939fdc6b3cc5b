// Linked into every test program that runs WinHTTP exchanges: at the end of
// the run, every status callback must have come with its exchange as its
// context. One that came without would leave that exchange waiting for its
// deadline: on a system that took send's context over the option, every
// query.
#include <gtest/gtest.h>

#include "web/winhttp_request.h"

namespace {

class ContextCheck : public testing::Environment {
public:
  void TearDown() override {
    EXPECT_EQ(winhttp_callbacks_without_exchange(), 0)
        << "WinHTTP status callbacks came without their exchange as context";
  }
};

[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment(new ContextCheck);

}  // namespace
