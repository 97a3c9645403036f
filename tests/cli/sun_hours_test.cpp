/*
 * Compares the measured hours of sun with a second calculation in Python, which takes the sun's
 * position from PyEphem. measure() runs the command once for each day and writes the answers to a
 * JSON file in the test's folder; check_in_python() then runs a program that reads that file, so
 * measure() has to come first. Both sides must use the same place, time zone, step and shapes.
 */
#include <fstream>

#include <fmt/format.h>

#include "cli/cli_test.h"

namespace qm {
namespace {

CliTest::ToolCall command(std::string_view id, Json params = Json::object()) {
  return {"execute", {{"command", id}, {"params", std::move(params)}}};
}

/// Days through the year as "MM-DD", every `every` days from 1 January.
std::vector<std::string> days_of_year(int every) {
  // A year of 365 days without 29 February. Steps of 30 give 01-01, 01-31 and 03-02, and a step of
  // 1 gives every day.
  constexpr int kLengths[]{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::string> days;
  int count = 0;
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= kLengths[month - 1]; ++day)
      if (count++ % every == 0) days.push_back(fmt::format("{:02}-{:02}", month, day));
  return days;
}

struct SunHours : CliTest {
  /// Runs `sun_hours` on each day after `setup` and writes the answers, by day, to `name`.
  void measure(const std::vector<ToolCall>& setup, const std::vector<std::string>& days, const Json& params,
               std::string_view name) {
    // The setup runs in the same session ahead of the measurements, so its location and geometry
    // are there for each day.
    std::vector<ToolCall> calls = setup;
    for (const std::string& day : days) {
      Json with_day = params;
      with_day["when"] = day;
      calls.push_back(command("sun_hours", with_day));
    }
    const std::vector<Json> results = call_tools("", calls);
    ASSERT_EQ(results.size(), calls.size());
    Json answers = Json::object();
    // The setup's answers come first, so day i is found that many places further on.
    for (std::size_t i = 0; i < days.size(); ++i) answers[days[i]] = answer_in(results[setup.size() + i]);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when Python opens it.
    std::ofstream(folder.path() + "/" + std::string(name)) << json::compact(answers);
  }

  /// Runs a Python program, with PyEphem's sun for 51° N, 4° E, one hour ahead of UTC, as `sun_at(month, day, hours)`
  /// giving the altitude in degrees (of the centre, without refraction) and the unit vector towards it.
  void check_in_python(std::string_view program) const {
    // The quoted 'END' keeps the shell from expanding anything in the program. A line that is just
    // END would cut the program short.
    const Ran ran = shell(fmt::format(R"(/usr/bin/python3 - <<'END'
import datetime, json, math, ephem
def sun_at(month, day, hours):
    place = ephem.Observer()
    place.lat, place.lon, place.pressure, place.elevation = "51", "4", 0, 0
    place.date = datetime.datetime(2025, month, day) + datetime.timedelta(hours=hours - 1)
    sun = ephem.Sun(place)
    alt, az = float(sun.alt), float(sun.az)
    return math.degrees(alt), (math.cos(alt) * math.sin(az), math.cos(alt) * math.cos(az), math.sin(alt))
{}
END)",
                                      program));
    // A failed Python assertion ends the program with a status other than 0 and its message in the
    // errors.
    EXPECT_EQ(ran.status, 0) << ran.output << ran.errors;
  }
};

// Must agree with sun_at(): 51° north, 4° east and one hour ahead of UTC.
const CliTest::ToolCall kPlace =
    command("add_location", {{"latitude", 51}, {"longitude", 4}, {"time_zone", 1}, {"name", "51 N"}});

TEST_F(SunHours, OpenGroundHasTheHoursOfTheSunAboveTheHorizon) {
  const Json params{{"outline", {{0, 0, 0}, {"1m", 0, 0}, {"1m", "1m", 0}, {0, "1m", 0}}}, {"step", 30}};
  measure({kPlace}, days_of_year(1), params, "open.json");
  // The sun is sampled in the middle of each step, first at 00:15, 48 times a day. The answer may
  // differ by one step, half an hour, as a sample close to the horizon can fall on either side.
  check_in_python(R"(
answers = json.load(open("open.json"))
step = 30
for key, answer in answers.items():
    month, day = map(int, key.split("-"))
    up = sum(1 for k in range(1440 // step) if sun_at(month, day, (k + 0.5) * step / 60)[0] > 0)
    assert answer["cells"] == 1, answer
    assert abs(answer["mean_hours"] - up * step / 60) <= step / 60 + 1e-9, (key, answer["mean_hours"], up)
)");
}

TEST_F(SunHours, AroundABoxHouseTheMeanIsThatOfRaysPastTheBox) {
  // A house of 8 m by 6 m, 7 m high, in a garden of 20 m by 20 m measured every 2 m.
  const std::vector<ToolCall> house{
      kPlace,
      command("rectangle", {{"corner", {"6m", "8m", 0}}, {"size", {"8m", "6m"}}}),
      command("pushpull", {{"face", "f9"}, {"distance", "-7m"}}),
      command("select_all"),
      command("make_group"),
  };
  // The garden has 10 by 10 cells with centres at 1, 3, up to 19 m. The house covers 4 by 3 of
  // these, so 88 cells are left to count.
  const Json params{
      {"outline", {{0, 0, 0}, {"20m", 0, 0}, {"20m", "20m", 0}, {0, "20m", 0}}}, {"spacing", "2m"}, {"step", 10}};
  measure(house, {"03-21", "06-21", "09-21", "12-21", "02-10"}, params, "house.json");
  // The box is tested by narrowing the ray's range axis by axis; it is hit if a range remains. The
  // means may differ by one step of ten minutes.
  check_in_python(R"(
answers = json.load(open("house.json"))
low, high = (6.0, 8.0, 0.0), (14.0, 14.0, 7.0)
def blocked(origin, direction):
    near, far = 0.5 / 39.37007874015748, math.inf
    for o, d, lo, hi in zip(origin, direction, low, high):
        if abs(d) < 1e-12:
            if not lo <= o <= hi: return False
            continue
        t1, t2 = (lo - o) / d, (hi - o) / d
        near, far = max(near, min(t1, t2)), min(far, max(t1, t2))
    return near <= far
step = 10
for key, answer in answers.items():
    month, day = map(int, key.split("-"))
    suns = [sun_at(month, day, (k + 0.5) * step / 60) for k in range(1440 // step)]
    suns = [direction for alt, direction in suns if alt > 0]
    hours = []
    for row in range(10):
        for column in range(10):
            x, y = 1 + 2 * column, 1 + 2 * row
            if low[0] <= x <= high[0] and low[1] <= y <= high[1]: continue
            origin = (x, y, 0.2)
            hours.append(sum(1 for d in suns if not blocked(origin, d)) * step / 60)
    assert answer["cells"] == len(hours), (key, answer["cells"], len(hours))
    mean = sum(hours) / len(hours)
    assert abs(answer["mean_hours"] - mean) <= step / 60, (key, answer["mean_hours"], mean)
)");
}

}  // namespace
}  // namespace qm
