#pragma once
// Shared by the benchmark programs: the clock and frames of varied colours.
#include "document/Project.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Appends `count` frames to the current scene, each with a different colour
// pattern, so no frame compresses or repeats another.
inline void add_varied_frames(Project& p, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    const size_t n = size_t(p.frame_size());
    auto& frames = p.currentScene().frames;
    frames.reserve(frames.size() + size_t(count));
    for (int k = 0; k < count; ++k) {
        Frame f(n);
        const uint32_t s = rng();
        for (size_t i = 0; i < n; ++i)
            f[i] = Colour::fromValue(s ^ uint32_t(i * 2654435761u));
        frames.push_back(std::move(f));
    }
}

// A fresh process: what a user pays, not a heap already faulted in.
struct Run {
    double seconds = -1;
    double peakMiB = 0;
    std::string out;
};

// Runs a program to its end: wall time, peak resident memory, its output.
// The peak comes from GNU time, whose child starts from its small process:
// a child spawned straight from this one would be charged this one's peak.
inline Run run(const std::vector<std::string>& program)
{
    Run r;
    char peakFile[] = "/tmp/bench-peak-XXXXXX";
    const int pf = mkstemp(peakFile);
    if (pf < 0)
        return r;
    close(pf);
    std::vector<std::string> args{"/usr/bin/time", "-f", "%M", "-o", peakFile};
    args.insert(args.end(), program.begin(), program.end());
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        unlink(peakFile);
        return r;
    }
    char buf[4096];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
        r.out.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = seconds(t0, Clock::now());
    if (FILE* f = std::fopen(peakFile, "r")) {
        long kib = 0;
        if (std::fscanf(f, "%ld", &kib) == 1)
            r.peakMiB = double(kib) / 1024;
        std::fclose(f);
    }
    unlink(peakFile);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        r.seconds = t;
    else
        std::printf("  %s failed (status %d): %s\n", program[0].c_str(), status, r.out.c_str());
    return r;
}

}  // namespace bench
