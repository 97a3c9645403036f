#include <list>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "base/check.h"
#include "fixtures/running_window.h"
#include "geo/tests/fixtures/geo_services.h"

// The window's end while threads that nobody joins are busy: a search whose service never answers, and control
// connections in the middle of their requests or just ending. Each end must be an ordinary one.
namespace qm {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kEnds = 3;
constexpr int kBusyConnections = 8;

TEST(ProgramEnd, TheWindowEndsCleanlyWhileItsWorkersAreBusy) {
  GeoServices services;
  services.server.route("/flanders/geolocation/", {{"do", "hang"}}, true);
  VirtualDesktop desktop;
  for (int end = 0; end < kEnds; ++end) {
    RunningWindow window(desktop, {}, services.environment());
    window.run("site_from_map", {{"query", "Kerkstraat 1, 9000 Gent"}, {"search", true}});
    EXPECT_EQ(window.run("site_from_map")["busy"], "Searching…");

    // Some ask again and again until the window hangs up; others come and go without a word, so that their threads
    // end all through the window's end.
    std::list<ControlClient> clients;
    for (int i = 0; i < kBusyConnections; ++i) clients.emplace_back(window.port);
    std::vector<std::jthread> busy;
    for (ControlClient& client : clients) {
      busy.emplace_back([&client] {
        do client.send("{\"method\": \"model.inspect\"}\n");
        while (client.receive());
      });
      busy.emplace_back([port = window.port] {
        try {
          for (;;) {
            ControlClient passing(port);
            passing.finish_sending();
            passing.receive();
          }
        } catch (const InternalFault&) {
          // The window is gone.
        }
      });
    }
    EXPECT_EQ(window.quit(), 0) << window.process.errors();
    busy.clear();
    const std::string errors = window.process.errors();
    EXPECT_THAT(errors, Not(HasSubstr("panic")));
    EXPECT_THAT(errors, Not(HasSubstr("workers still running")));
    EXPECT_THAT(errors, Not(HasSubstr("Sanitizer")));
  }
}

}  // namespace
}  // namespace qm
