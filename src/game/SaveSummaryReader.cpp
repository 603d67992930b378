/*
 * Feeds save names from a queue to worker jobs and hands their summaries back in the order read.
 * Ask queues a name and a start task; Start packs waiting names into jobs; a job's Finished
 * returns what it did not read, queues the next start and delivers the rest. The queue, its set of
 * names and the counters have no lock: only the main-thread steps touch them, while a worker uses
 * just the read function and its job's own vectors.
 */
#include "game/SaveSummaryReader.h"

#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Job.h"
#include "core/TaskGraph.h"

using Json = nlohmann::json;

struct SaveSummaryReader::State : std::enable_shared_from_this<State> {
    State(TaskGraph& graph, Schedule schedule, Read read, Deliver deliver)
        : graph(graph), schedule(std::move(schedule)), read(std::move(read)), deliver(std::move(deliver)) {}

    // A job's names and the summaries it read, in order: the names after the
    // last summary go back to the front of the queue.
    void Finished(std::vector<std::string>& names, std::vector<Json>& summaries);
    void QueueStart();
    void Start();

    TaskGraph& graph;
    const Schedule schedule;
    const Read read;
    const Deliver deliver;
    std::deque<std::string> waiting;
    // Holds exactly the names in waiting. A name leaves both when a job takes it, so asking again
    // after that reads it again.
    std::unordered_set<std::string> waitingNames;
    std::size_t jobsOut = 0;
    bool startQueued = false;
    // Cleared when the reader goes; jobs and tasks still out then find nothing to do here.
    bool open = true;
};

namespace {

class SummaryJob : public Job {
public:
    SummaryJob(std::shared_ptr<SaveSummaryReader::State> state, std::vector<std::string> names)
        : m_state(std::move(state)), m_names(std::move(names)) {}

    void OnRun() override {
        const auto start = std::chrono::steady_clock::now();
        m_summaries.reserve(m_names.size());
        for (const std::string& name : m_names) {
            // The first save is read whatever it takes, so a job that runs always gets on. With
            // saves of 5 ms each, the test passes at 5 ms and stops at 10: two are read and the
            // other 30 of a full batch go back.
            if (!m_summaries.empty() &&
                std::chrono::steady_clock::now() - start >= SaveSummaryReader::BatchTime)
                break;
            m_summaries.push_back(m_state->read(name));
        }
    }
    void OnFinish() override { m_state->Finished(m_names, m_summaries); }
    // With no summaries left, Finished puts every name back in the queue, even those already read.
    void OnCancel() override {
        m_summaries.clear();
        m_state->Finished(m_names, m_summaries);
    }

private:
    std::shared_ptr<SaveSummaryReader::State> m_state;
    std::vector<std::string> m_names;
    std::vector<Json> m_summaries;
};

// Starts jobs at the start of a frame's job handling.
class StartTask : public Task {
public:
    explicit StartTask(std::shared_ptr<SaveSummaryReader::State> state) : m_state(std::move(state)) {}
    void OnExecute(TaskRange) override { m_state->Start(); }

private:
    std::shared_ptr<SaveSummaryReader::State> m_state;
};

} // namespace

// Names go back last first, because each is pushed to the front: of a, b, c, d with one summary,
// d, c, b are pushed and the queue begins b, c, d. A name asked again meanwhile is already waiting
// and keeps that place.
void SaveSummaryReader::State::Finished(std::vector<std::string>& names, std::vector<Json>& summaries) {
    --jobsOut;
    if (!open)
        return;
    // Names not read go back first, so that a handler asking again meets them.
    for (std::size_t i = names.size(); i > summaries.size(); --i)
        if (waitingNames.insert(names[i - 1]).second)
            waiting.push_front(std::move(names[i - 1]));
    if (!waiting.empty())
        QueueStart();
    // A handler may delete the reader, so open is tested before each delivery; the job's own
    // pointer keeps this state alive until the loop ends.
    for (std::size_t i = 0; i < summaries.size() && open; ++i)
        deliver(names[i], summaries[i]);
}

void SaveSummaryReader::State::QueueStart() {
    if (startQueued)
        return;
    startQueued = true;
    graph.QueueTaskMainThread(new StartTask(shared_from_this()));
}

void SaveSummaryReader::State::Start() {
    // Cleared before any job is scheduled, so that a later QueueStart gets a new task.
    startQueued = false;
    // Of 300 names, 256 go out in eight jobs and 44 wait until a Finished frees a place and queues
    // another start.
    while (open && jobsOut < Window && !waiting.empty()) {
        std::vector<std::string> names;
        while (names.size() < BatchNames && !waiting.empty()) {
            // Must come before the move, which leaves the queue's string unfit as a key.
            waitingNames.erase(waiting.front());
            names.push_back(std::move(waiting.front()));
            waiting.pop_front();
        }
        ++jobsOut;
        schedule(new SummaryJob(shared_from_this(), std::move(names)));
    }
}

SaveSummaryReader::SaveSummaryReader(TaskGraph& graph, Schedule schedule, Read read, Deliver deliver)
    : m_state(std::make_shared<State>(graph, std::move(schedule), std::move(read), std::move(deliver))) {}

SaveSummaryReader::~SaveSummaryReader() {
    m_state->open = false;
}

void SaveSummaryReader::Ask(const std::string& name) {
    if (m_state->waitingNames.insert(name).second)
        m_state->waiting.push_back(name);
    m_state->QueueStart();
}
