#pragma once

// Reads the summaries of saved games for the list of saves, in the
// background and a bounded amount at a time, whatever the number or the size
// of the saves: at most Window jobs are out at once, each reading up to
// BatchNames saves one after another (handing back those it has not come to
// after BatchTime, so that a batch of large saves leaves the rest to the
// other workers), and each job keeps only the summaries it read. Jobs are
// started by a main-thread task of the graph, once per frame, so that the
// main thread takes in at most Window batches a frame however fast the
// workers read. Created, used and deleted on the main thread; jobs and tasks
// hold its state, not the reader, so it may go while they are out.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class Job;
class TaskGraph;

class SaveSummaryReader {
public:
    // Worker thread: the summary of the save of that name, null for a save
    // that cannot be read. Called by several workers at once.
    using Read = std::function<nlohmann::json(const std::string& name)>;
    // Main thread: hands one summary over.
    using Deliver = std::function<void(const std::string& name, const nlohmann::json& summary)>;
    // Main thread: queues a job on the asynchronous job queue for an owner
    // that cancels it when it goes.
    using Schedule = std::function<void(Job* job)>;

    static constexpr std::size_t Window = 8;
    static constexpr std::size_t BatchNames = 32;
    static constexpr std::chrono::milliseconds BatchTime{8};

    // The graph's main thread runs its main-thread tasks once a frame.
    SaveSummaryReader(TaskGraph& graph, Schedule schedule, Read read, Deliver deliver);
    // Summaries still to come are dropped.
    ~SaveSummaryReader();
    SaveSummaryReader(const SaveSummaryReader&) = delete;
    SaveSummaryReader& operator=(const SaveSummaryReader&) = delete;

    // Reads the summary of that save, handed over in a later frame; saves
    // are read in the order asked. A name asked again before its reading
    // began is read once.
    void Ask(const std::string& name);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
