#pragma once

// The data a benchmark program builds once and shares between its runs (databases, connections,
// data sets), dropped while the application object still stands: the SQL drivers and the font
// system go with it, and a connection or data set closed after that brings the program down at exit.
//
//     School& school() { return bench::fixture<School>(); }
//     int main(int argc, char** argv) {
//         QCoreApplication app(argc, argv);
//         bench::FixtureScope fixtures; // after the application object: dropped before it
//         ...
//     }

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tavu::bench {

// The size of a benchmark's data (rows, students, bytes): `full` when the program is started by
// hand. The test that runs every benchmark program once, to see that each still runs, sets
// TAVU_BENCH_SHRINK to a factor: the data is then made that many times smaller, but never below
// `least`. The benchmarks keep their names (an argument of 500000 still reads "/500000").
template <typename T> T fixtureSize(T full, T least = 1) {
    const char* shrink = std::getenv("TAVU_BENCH_SHRINK");
    const long long factor = shrink ? std::atoll(shrink) : 0;
    if (factor <= 1) return full;
    return std::max<T>(std::min(full, least), static_cast<T>(full / factor));
}

namespace detail {
// What drops each fixture made, in the order they were made.
inline std::vector<std::function<void()>>& droppers() {
    static std::vector<std::function<void()>> d;
    return d;
}
} // namespace detail

// Drops every fixture, the newest first (a data set before the database it reads).
inline void dropFixtures() {
    auto& d = detail::droppers();
    while (!d.empty()) {
        const std::function<void()> drop = std::move(d.back());
        d.pop_back();
        drop();
    }
}

// The one fixture of type T (the key tells apart several of one type), made on first use.
template <typename T, typename Key = int, typename... Args> T& keyedFixture(const Key& key, Args&&... args) {
    static std::vector<std::pair<Key, std::unique_ptr<T>>> made;
    for (auto& [k, p] : made)
        if (k == key && p) return *p;
    made.emplace_back(key, std::make_unique<T>(std::forward<Args>(args)...));
    T& out = *made.back().second;
    detail::droppers().push_back([&out] {
        for (auto it = made.begin(); it != made.end(); ++it)
            if (it->second.get() == &out) {
                made.erase(it);
                return;
            }
    });
    return out;
}

template <typename T> T& fixture() {
    return keyedFixture<T>(0);
}

// Drops the fixtures when it goes; declared in main() after the application object.
struct FixtureScope {
    FixtureScope() = default;
    FixtureScope(const FixtureScope&) = delete;
    FixtureScope& operator=(const FixtureScope&) = delete;
    ~FixtureScope() { dropFixtures(); }
};

} // namespace tavu::bench
