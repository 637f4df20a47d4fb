// pivex-bench: runs the benchmark scenes on Pivex (and on the comparison engine
// when it was built in, and on its release build when pivex-bench-peer-release was
// built beside), each run in a fresh world in its own forked process,
// the engines' runs interleaved, and prints one table row per scene and engine.
//
//   pivex-bench [--scene NAME] [--runs N] [--engine pivex|peer|both]
//               [--solver sequential|colored|both] [--lanes scalar|sse2|avx2]
//               [--threads LIST] [--threaded sequential|colored|both] [--checksum]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "BenchScene.h"
#include "HeapCounter.h"
#include "common/pvThreadPool.h"
#include "dynamics/contacts/pvColoredContactSolver.h"

namespace {

#ifdef PIVEX_BENCH_HAS_PEER
// main reads this to drop the peer with a printed notice when its library was not built in.
// CreateScene has the matching branch that returns null for it.
constexpr bool kPeerBuilt = true;
#else
constexpr bool kPeerBuilt = false;
#endif

// The comparison engine built in release form runs in its own program, started for each run.
#ifdef PIVEX_BENCH_PEER_RELEASE_RUNNER
constexpr const char* kPeerReleaseRunner = PIVEX_BENCH_PEER_RELEASE_RUNNER;
#else
constexpr const char* kPeerReleaseRunner = "";
#endif
// Checked at compile time. main combines it with runPeer, and the result decides whether the
// release build gets its rows, its ratio column and its closing note.
constexpr bool kPeerReleaseBuilt = kPeerReleaseRunner[0] != '\0';

// Pivex with each of its solvers, the comparison engine and its release build.
enum class Engine { pivex, pivexColored, peer, peerRelease };

const std::string kPeerReleaseName = std::string(kPeerName) + " release";

// The returned pointer needs no freeing. For the release build it points into kPeerReleaseName,
// which lives as long as the program and must not be modified while callers hold the pointer.
const char* EngineName(Engine e) {
    switch (e) {
        case Engine::pivex:
            return "Pivex";
        case Engine::pivexColored:
            return "Pivex coloured";
        case Engine::peerRelease:
            return kPeerReleaseName.c_str();
        case Engine::peer:
        default:
            return kPeerName;
    }
}

// Decides which rows get a ratio against the peer and which get a checksum line. A new engine that
// is not Pivex has to be excluded here too.
bool IsPivex(Engine e) { return e != Engine::peer && e != Engine::peerRelease; }

// "Pivex coloured", or "Pivex coloured, 4 threads" for a run with worker threads.
std::string RowName(Engine e, int threads) {
    std::string name = EngineName(e);
    if (threads > 1) {
        name += ", " + std::to_string(threads) + " threads";
    }
    return name;
}

// Called only in the forked child, through the factory handed to RunScene. The release build never
// arrives here, because RunInChild replaces the process before this point. The thread count
// matters only to the two Pivex solvers; the peer is listed with one thread and ignores it.
std::unique_ptr<BenchScene> CreateScene(Engine engine, int threads, SceneKind kind) {
    if (engine == Engine::pivex) {
        return CreatePivexScene(kind, PivexSolver::sequential, threads);
    }
    if (engine == Engine::pivexColored) {
        return CreatePivexScene(kind, PivexSolver::colored, threads);
    }
#ifdef PIVEX_BENCH_HAS_PEER
    return CreatePeerScene(kind);
#else
    return nullptr;
#endif
}

// Runs one run in a child process, so that every run starts from the same clean heap and
// its peak resident size is its own. A run of the release build replaces the child with
// pivex-bench-peer-release, which writes its record to the same pipe.
RunResult RunInChild(Engine engine, int threads, const SceneInfo& info) {
    // Every failure path returns a value-initialised record, and callers tell a usable run from a
    // failed one by its ok field alone.
    RunResult r{};
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        return r;
    }
    // fork copies unwritten stdio buffers into the child. Flushing first leaves nothing behind
    // that the child could print a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) {
        close(fds[0]);
        // The table is the parent's; whatever an engine prints on standard output (the peer
        // announces every new space) stays out of it. Warnings on standard error still show.
        int devNull = open("/dev/null", O_WRONLY);
        // If /dev/null cannot be opened, the run still goes ahead and the engine's output merely
        // lands in the table.
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            close(devNull);
        }
        if (engine == Engine::peerRelease) {
            // A descriptor made by pipe stays open across exec, so the new program needs only its
            // number, passed as decimal text after the scene name.
            std::string fd = std::to_string(fds[1]);
            execl(kPeerReleaseRunner, kPeerReleaseRunner, info.name, fd.c_str(), static_cast<char*>(nullptr));
            // execl returns only when it fails, so reaching this line means the runner did not
            // start. The exit status 3 makes the parent discard the run.
            std::fprintf(stderr, "cannot start %s: %s\n", kPeerReleaseRunner, std::strerror(errno));
            std::fflush(stderr);
            _exit(3);
        }
        RunResult child = RunScene(info, [&] { return CreateScene(engine, threads, info.kind); });
        // The record crosses the pipe as raw bytes and the parent expects exactly
        // sizeof(RunResult) of them. The separate release runner must therefore be built with the
        // same layout of that type.
        if (!WriteRunResult(fds[1], child)) {
            _exit(2);
        }
        close(fds[1]);
        std::fflush(stderr);
        // _exit skips the exit handlers and static destructors that the child inherited from the
        // parent. It flushes no stdio either, hence the explicit flush of standard error before
        // it.
        _exit(0);
    }

    // The parent must give up its own write end. A pipe reports end of file only once every write
    // end is closed, so with this one open a child that died early would leave the read loop
    // waiting forever.
    close(fds[1]);
    char* p = reinterpret_cast<char*>(&r);
    size_t got = 0;
    // One read may deliver only part of the record, so the loop goes on until it is full. End of
    // file or an error stops it early, and the short count in got is caught after the wait.
    while (got < sizeof(r)) {
        ssize_t n = read(fds[0], p + got, sizeof(r) - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fds[0]);

    int status = 0;
    struct rusage usage {};
    // The child is waited for after the pipe is drained, so a child blocked on writing its record
    // can always finish. A run counts only if the whole record came, the child was not killed by a
    // signal and it exited with 0. wait4 is used because it also returns the resource usage of
    // this one child.
    if (wait4(pid, &status, 0, &usage) < 0 || got != sizeof(r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run of %s on %s failed (status %d)\n", info.name, RowName(engine, threads).c_str(), status);
        // Part of a record may already have been copied into r, so it is cleared rather than
        // returned half filled.
        r = RunResult{};
        return r;
    }
    // The peak resident size comes from the kernel's account of the finished child, in KiB on
    // Linux, and replaces whatever the record carried in this field.
    r.maxRssKiB = usage.ru_maxrss;
    return r;
}

// All runs of one engine and thread count on one scene, in the order they were made. Failed runs
// are kept in the list, so anything that computes from it has to check ok first.
struct Series {
    Engine engine;
    int threads;
    std::vector<RunResult> runs;

    // Leaves out failed runs and sorts ascending. Median needs that order, and PrintRow takes the
    // first element as the minimum and the last as the maximum.
    std::vector<double> Times() const {
        std::vector<double> t;
        for (const RunResult& r : runs) {
            if (r.ok) {
                t.push_back(r.msPerStep);
            }
        }
        std::sort(t.begin(), t.end());
        return t;
    }

    // With an even number of runs the two middle times are averaged: 4, 1, 3 and 2 ms sort to 1,
    // 2, 3, 4, and n = 4 gives 0.5 * (t[1] + t[2]) = 2.5 ms. With no successful run the result is
    // 0, so callers check Times() for emptiness before using it.
    double Median() const {
        std::vector<double> t = Times();
        if (t.empty()) {
            return 0.0;
        }
        size_t n = t.size();
        return n % 2 == 1 ? t[n / 2] : 0.5 * (t[n / 2 - 1] + t[n / 2]);
    }
};

std::string FormatNumber(double v, int decimals) {
    char buf[64];
    if (decimals == 0) {
        std::snprintf(buf, sizeof(buf), "%.0f", v);
    } else {
        std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
    }
    return buf;
}

// "max_dx 0.0123, max_disp 0.0456", with min..max where the runs differ.
std::string FormatFigures(const Series& s) {
    // The first successful run supplies the names, the number and the decimals of the figures.
    // Other runs are matched to it by index, so a scene must report its figures in the same order
    // every time.
    const RunResult* first = nullptr;
    for (const RunResult& r : s.runs) {
        if (r.ok) {
            first = &r;
            break;
        }
    }
    if (!first) {
        return "failed";
    }
    std::string out;
    for (int i = 0; i < first->figures.count; ++i) {
        const SceneFigures::Figure& f = first->figures.figures[i];
        double lo = f.value, hi = f.value;
        for (const RunResult& r : s.runs) {
            if (r.ok && i < r.figures.count) {
                lo = std::min(lo, r.figures.figures[i].value);
                hi = std::max(hi, r.figures.figures[i].value);
            }
        }
        if (!out.empty()) {
            out += ", ";
        }
        out += f.name;
        out += " ";
        out += FormatNumber(lo, f.decimals);
        // The texts are compared, not the values, so a range appears only where the reader could
        // see one. With two decimals 0.0121 and 0.0124 both print as 0.01 and stay a single
        // number; with four they print as 0.0121..0.0124.
        if (FormatNumber(hi, f.decimals) != FormatNumber(lo, f.decimals)) {
            out += "..";
            out += FormatNumber(hi, f.decimals);
        }
    }
    return out;
}

// A phase's share of the step time with one decimal: 1.5 ms of 6 ms gives 25.0. A zero total would
// mean dividing by zero, so it yields a dash.
std::string Percent(double part, double whole) {
    if (whole <= 0.0) {
        return "–";
    }
    return FormatNumber(100.0 * part / whole, 1);
}

// The ratio of a Pivex row's median to a peer's, or a dash.
std::string Ratio(const Series& s, const Series* peer) {
    // Below 1 means Pivex needs less time per step: medians of 2.0 and 2.5 ms give 0.80. The
    // peer's own rows get a dash, as does every row when the peer is not in the table or all its
    // runs failed. Rows with worker threads are also measured against the peer's single row.
    if (!IsPivex(s.engine) || !peer || peer->Times().empty()) {
        return "–";
    }
    return FormatNumber(s.Median() / peer->Median(), 2);
}

// One table row; peerRelease is null when the release build is not in the table, which then
// has no column for it.
void PrintRow(const SceneInfo& info, const Series& s, const Series* peer, const Series* peerRelease) {
    std::vector<double> t = s.Times();
    if (t.empty()) {
        // A row without one successful run still fills every column, including the additional cell
        // when the release column is present, so the Markdown table keeps its shape.
        std::printf("| %s | %s | failed | | | | | | | | | | | | | |%s\n", info.name,
                    RowName(s.engine, s.threads).c_str(), peerRelease ? " |" : "");
        return;
    }

    std::string ratio = Ratio(s, peer);
    if (peerRelease) {
        // The second ratio brings its own cell separator, so the row's format string stays the
        // same with and without the release column.
        ratio += " | " + Ratio(s, peerRelease);
    }

    PhaseTimes sum;
    bool hasPhases = true;
    int64_t heapPeak = 0;
    long rss = 0;
    for (const RunResult& r : s.runs) {
        if (!r.ok) {
            continue;
        }
        // One successful run without phase times is enough to turn the phase cells of the whole
        // row into dashes, since the sums would then cover only some of the runs.
        hasPhases = hasPhases && r.hasPhases;
        // Phase times are added up over the runs and divided only at the end, so a share is
        // weighted by step time and a slower run counts for more. Memory is treated differently:
        // the row shows the largest value of any run.
        sum.step += r.phases.step;
        sum.collide += r.phases.collide;
        sum.solve += r.phases.solve;
        sum.solveInit += r.phases.solveInit;
        sum.solveVelocity += r.phases.solveVelocity;
        sum.solvePosition += r.phases.solvePosition;
        sum.broadphase += r.phases.broadphase;
        sum.solveTOI += r.phases.solveTOI;
        heapPeak = std::max(heapPeak, r.heapPeakBytes);
        rss = std::max(rss, r.maxRssKiB);
    }

    std::string phases;
    if (hasPhases) {
        // The island search, the integration of velocities and positions and the contact
        // reports are the part of solve that none of its sub-phases covers.
        double islands = sum.solve - sum.solveInit - sum.solveVelocity - sum.solvePosition - sum.broadphase;
        const double w = sum.step;
        // These seven cells go into the row as one string. Their order must match the header
        // printed in main, and the dashes in the other branch must match their number.
        phases = Percent(sum.collide, w) + " | " + Percent(sum.solveInit, w) + " | " + Percent(sum.solveVelocity, w) +
                 " | " + Percent(sum.solvePosition, w) + " | " + Percent(sum.broadphase, w) + " | " +
                 Percent(islands, w) + " | " + Percent(sum.solveTOI, w);
    } else {
        phases = "– | – | – | – | – | – | –";
    }

    std::string heap = HeapCountingAvailable() ? FormatNumber(static_cast<double>(heapPeak) / (1024.0 * 1024.0), 1) : "–";
    std::printf("| %s | %s | %.3f | %.3f | %.3f | %s | %s | %s | %s | %.1f |\n", info.name,
                RowName(s.engine, s.threads).c_str(),
                s.Median(), t.front(), t.back(), ratio.c_str(), FormatFigures(s).c_str(), phases.c_str(),
                heap.c_str(), static_cast<double>(rss) / 1024.0);
}

void PrintUsage(const char* argv0) {
    std::printf(
        "usage: %s [--scene NAME] [--runs N] [--engine pivex|peer|both] [--solver sequential|colored|both]\n"
        "          [--lanes scalar|sse2|avx2] [--threads LIST] [--threaded sequential|colored|both] [--checksum]\n"
        "  --scene NAME  run only this scene (pyramid20, pyramid100, tumbler, rain, joint_chains)\n"
        "  --runs N      runs per scene and engine (default 5)\n"
        "  --engine E    which engines to run (default both)\n"
        "  --solver S    which of Pivex's solvers to run (default both)\n"
        "  --lanes P     the coloured solver's instruction path (default the widest the processor has)\n"
        "  --threads L   thread counts of the extra rows of Pivex with worker threads, comma-separated\n"
        "                (default 2,4; 1 for none)\n"
        "  --threaded S  which of Pivex's solvers get those rows (default colored)\n"
        "  --checksum    also print Pivex's state checksum of each scene and solver after the run\n",
        argv0);
    if (kPeerReleaseBuilt) {
        std::printf("  --engine peer runs both builds of the peer: %s as installed and %s\n", kPeerName,
                    kPeerReleaseName.c_str());
    }
}

}  // namespace

// Reads the options, builds the list of engine and thread combinations, then handles one scene at
// a time: all its runs, its table rows, its checksums. Checksum lines are collected and printed
// after the notes so that they do not break up the table.
int main(int argc, char** argv) {
    std::vector<const SceneInfo*> scenes;
    int runs = 5;
    bool runPivex = true;
    bool runSequential = true;
    bool runColored = true;
    bool runPeer = true;
    bool printChecksums = false;
    std::vector<int> threadCounts = {2, 4};
    bool threadedSequential = false;
    bool threadedColored = true;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Each option with a value checks that another argument follows before it consumes one.
        // Without it the option matches no branch and ends in the usage text with status 2.
        // Repeating --scene adds scenes, and naming one twice runs it twice.
        if (arg == "--scene" && i + 1 < argc) {
            const SceneInfo* info = FindScene(argv[++i]);
            if (!info) {
                std::fprintf(stderr, "unknown scene '%s'\n", argv[i]);
                return 2;
            }
            scenes.push_back(info);
        } else if (arg == "--runs" && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            // strtol stops at the first character it cannot use, so for 5x the end pointer rests
            // on the x and the value is refused instead of being read as 5.
            if (!end || *end != '\0' || n < 1 || n > 1000) {
                std::fprintf(stderr, "--runs needs a number from 1 to 1000\n");
                return 2;
            }
            runs = static_cast<int>(n);
        } else if (arg == "--engine" && i + 1 < argc) {
            std::string e = argv[++i];
            // This option and --solver only ever switch something off. Giving --engine pivex and
            // later --engine peer thus leaves neither enabled, which is caught after parsing, and
            // a later both does not undo an earlier choice.
            if (e == "pivex") {
                runPeer = false;
            } else if (e == "peer") {
                runPivex = false;
            } else if (e != "both") {
                std::fprintf(stderr, "--engine takes pivex, peer or both\n");
                return 2;
            }
        } else if (arg == "--solver" && i + 1 < argc) {
            std::string solver = argv[++i];
            if (solver == "sequential") {
                runColored = false;
            } else if (solver == "colored") {
                runSequential = false;
            } else if (solver != "both") {
                std::fprintf(stderr, "--solver takes sequential, colored or both\n");
                return 2;
            }
        } else if (arg == "--lanes" && i + 1 < argc) {
            std::string lanes = argv[++i];
            pvLanePath path = pv_scalarLanes;
            if (lanes == "sse2") {
                path = pv_sse2Lanes;
            } else if (lanes == "avx2") {
                path = pv_avx2Lanes;
            } else if (lanes != "scalar") {
                std::fprintf(stderr, "--lanes takes scalar, sse2 or avx2\n");
                return 2;
            }
            // The path is set in the parent before any fork, so every Pivex child starts with it.
            // A path that the processor or the build lacks ends the program here rather than
            // falling back to another one.
            if (!pvSetLanePath(path)) {
                std::fprintf(stderr, "this processor or build has no %s path\n", lanes.c_str());
                return 2;
            }
        } else if (arg == "--threads" && i + 1 < argc) {
            // The list given replaces the default counts instead of adding to them.
            threadCounts.clear();
            std::string list = argv[++i];
            size_t at = 0;
            // For 2,4 the first pass takes the item 2 and moves at to 2; the second finds no
            // further comma, takes 4 and stops. The comparison includes list.size() so that a
            // trailing comma, as in 2, still produces one more item, which is empty and gets
            // refused.
            while (at <= list.size()) {
                size_t comma = list.find(',', at);
                std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                char* end = nullptr;
                long n = std::strtol(item.c_str(), &end, 10);
                if (item.empty() || !end || *end != '\0' || n < 1 || n > pv_maxThreads) {
                    std::fprintf(stderr, "--threads needs numbers from 1 to %d, separated by commas\n", pv_maxThreads);
                    return 2;
                }
                // A count of 1 is accepted but not stored, because each solver gets a
                // single-threaded row anyway. That is how --threads 1 switches the additional rows
                // off.
                if (n > 1) {
                    threadCounts.push_back(static_cast<int>(n));
                }
                if (comma == std::string::npos) {
                    break;
                }
                at = comma + 1;
            }
        } else if (arg == "--threaded" && i + 1 < argc) {
            std::string solver = argv[++i];
            // Unlike --solver, this sets both flags afresh, so the last --threaded wins. It only
            // chooses among solvers that run at all: a solver switched off by --solver gets no
            // threaded rows either.
            threadedSequential = solver == "sequential" || solver == "both";
            threadedColored = solver == "colored" || solver == "both";
            if (!threadedSequential && !threadedColored) {
                std::fprintf(stderr, "--threaded takes sequential, colored or both\n");
                return 2;
            }
        } else if (arg == "--checksum") {
            printChecksums = true;
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage(argv[0]);
            return 0;
        } else {
            PrintUsage(argv[0]);
            return 2;
        }
    }
    if (scenes.empty()) {
        // The loop variable has to be a reference, because the addresses kept in scenes must be
        // those of the table entries and not of a copy that ends with each pass.
        for (const SceneInfo& info : kSceneInfos) {
            scenes.push_back(&info);
        }
    }
    if (runPeer && !kPeerBuilt) {
        std::printf("Comparison with %s skipped: its library was not found when pivex-bench was configured.\n\n",
                    kPeerName);
        runPeer = false;
    }
    // runPeer has been cleared by now if the peer's library is not built in, so the release build
    // is left out in that case as well, even when its runner exists.
    const bool runPeerRelease = runPeer && kPeerReleaseBuilt;
    // Reached with --engine peer when the peer is not built in: nothing is left to run, and the
    // status is that of a wrong argument.
    if (!runPivex && !runPeer) {
        return 2;
    }
    if (runPivex && !runSequential && !runColored) {
        return 2;
    }

    // Indexed by the value of pvGetLanePath, so the names must stay in the order of the pvLanePath
    // values.
    const char* const laneNames[] = {"scalar", "SSE2", "AVX2"};
    std::printf("Runs per scene and engine: %d, interleaved; ms = mean milliseconds per measured step.\n",
                runs);
    std::printf("The coloured solver runs on its %s path.\n\n", laneNames[pvGetLanePath()]);
    std::string releaseColumn = runPeerRelease ? " Pivex / " + kPeerReleaseName + " |" : "";
    std::printf(
        "| scene | engine | median ms | min ms | max ms | Pivex / %s |%s stability | collide %% | solve init %% | "
        "velocity %% | position %% | broad-phase %% | islands %% | TOI %% | peak heap MiB | max RSS MiB |\n",
        kPeerName, releaseColumn.c_str());
    // The alignment row needs one cell for each header cell, so it gains its additional one under
    // the same condition as releaseColumn.
    std::printf("|---|---|--:|--:|--:|--:|%s---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n", runPeerRelease ? "--:|" : "");

    // Each solver single-threaded, then with each thread count asked for, then the peer.
    std::vector<std::pair<Engine, int>> engines;
    // The order of this list is both the order of the table rows and the order in which engines
    // take turns within each round of runs.
    if (runPivex && runSequential) {
        engines.push_back({Engine::pivex, 1});
        for (int n : threadCounts) {
            if (threadedSequential) engines.push_back({Engine::pivex, n});
        }
    }
    if (runPivex && runColored) {
        engines.push_back({Engine::pivexColored, 1});
        for (int n : threadCounts) {
            if (threadedColored) engines.push_back({Engine::pivexColored, n});
        }
    }
    if (runPeer) {
        engines.push_back({Engine::peer, 1});
    }
    if (runPeerRelease) {
        engines.push_back({Engine::peerRelease, 1});
    }

    bool failed = false;
    std::vector<std::string> checksumLines;
    for (const SceneInfo* info : scenes) {
        std::vector<Series> series;
        for (const std::pair<Engine, int>& e : engines) {
            series.push_back(Series{e.first, e.second, {}});
        }
        // Each round runs every engine once before any engine runs again. A slow change in the
        // machine's speed, from heat or other load, is thereby spread over all rows instead of
        // falling on one.
        for (int run = 0; run < runs; ++run) {
            for (Series& s : series) {
                s.runs.push_back(RunInChild(s.engine, s.threads, *info));
            }
        }
        // These point into series, which is safe to do only because nothing is added to that
        // vector any more; growing it could move its elements.
        const Series* peer = nullptr;
        const Series* peerRelease = nullptr;
        for (const Series& s : series) {
            for (const RunResult& r : s.runs) {
                // One failed run makes the exit status 1, although the row is still printed from
                // the runs that succeeded.
                failed = failed || !r.ok;
            }
            if (s.engine == Engine::peer) {
                peer = &s;
            } else if (s.engine == Engine::peerRelease) {
                peerRelease = &s;
            }
        }

        // Rows can be printed only after all rounds are done, since each Pivex ratio needs the
        // peer's median, and the peer stands last in the list.
        for (const Series& s : series) {
            PrintRow(*info, s, peer, peerRelease);
        }
        std::fflush(stdout);

        for (const Series& s : series) {
            if (!printChecksums || !IsPivex(s.engine) || s.runs.empty() || !s.runs[0].ok) {
                continue;
            }
            const RunResult& r0 = s.runs[0];
            bool same = true;
            for (const RunResult& r : s.runs) {
                // Every run is compared with the first. A later run that failed counts as a
                // difference, since it has no checksum to confirm the result with.
                same = same && r.ok && r.checksum == r0.checksum;
            }
            char line[256];
            std::string solver = s.engine == Engine::pivex ? "sequential" : "coloured";
            if (s.threads > 1) {
                // The thread count is appended after a slash, as in coloured/4. The field is 12
                // characters wide, which sequential/4 fills exactly; a longer name pushes the rest
                // of its line to the right.
                solver += "/" + std::to_string(s.threads);
            }
            std::snprintf(line, sizeof(line), "%-13s %-12s %016" PRIx64 "  (%d steps, %d bodies, %d joints)%s",
                          info->name, solver.c_str(), r0.checksum,
                          info->warmupSteps + info->measuredSteps, r0.bodyCount, r0.jointCount,
                          same ? "" : "  RUNS DIFFER");
            checksumLines.push_back(line);
            // Differing checksums fail the whole program, but only when --checksum was given,
            // because otherwise the loop skips every series before comparing.
            failed = failed || !same;
        }
    }

    std::string releaseNote;
    if (runPeerRelease) {
        releaseNote = "- Pivex / " + kPeerReleaseName + ": the same ratio to the peer built in release form from its " +
                      "Debian source package (scripts/build-peer-release.sh), whose runs pivex-bench-peer-release " +
                      "makes.\n";
    }
    std::printf(
        "\n- Times: one steady_clock block over the measured steps, divided by their number; median, min and max of "
        "the runs.\n"
        "- Pivex / %s: ratio of the medians of Pivex (sequential or coloured solver) and the peer from this "
        "session.\n"
        "%s"
        "- Phase shares: Pivex's step profile, read after every measured step and summed, as shares of its step "
        "time; islands is the rest of solve (island search, integration, contact reports). Phases read once per "
        "island (solve init, velocity, position) carry the timer's microsecond resolution once per island.\n"
        "- Memory: peak heap is the largest live heap of one run (usable bytes, counted by the program's "
        "allocation wrappers, from the fresh world to its destruction); max RSS is the peak resident set of the "
        "run's process, the program itself included.\n",
        kPeerName, releaseNote.c_str());

    if (!checksumLines.empty()) {
        std::printf("\nPivex state checksums after the run:\n");
        for (const std::string& line : checksumLines) {
            std::printf("%s\n", line.c_str());
        }
    }
    // Status 1 stands for a failed run or differing checksums, while the argument errors above
    // return 2, so a script can tell the two apart.
    return failed ? 1 : 0;
}
