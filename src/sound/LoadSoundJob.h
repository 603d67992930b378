#pragma once

// Loads every sound of one data folder on a worker thread into a map of its
// own, and adds it to the clip map on the main thread. A file the loader
// cannot use ends the program with its message, from the main thread: the
// worker stops at that file and hands the message over.

#include <string>

#include "core/Job.h"
#include "sound/Clip.h"

class JobSet;

namespace Sound {

class LoadSoundJob : public Job {
public:
    LoadSoundJob(std::string folder, bool isMusic) : m_folder(std::move(folder)), m_isMusic(isMusic) {}

    // Worker thread: every file of the folder and its sub-folders,
    // breadth-first; the first file with a name keeps it.
    void OnRun() override;
    // Main thread: merges the clips, or ends the program (status 1) with the
    // message of a file that could not be used.
    void OnFinish() override;

    // What the run found; for tests.
    const ClipMap& GetClips() const { return m_clips; }
    const std::string& GetError() const { return m_error; }

private:
    std::string m_folder;
    bool m_isMusic;
    ClipMap m_clips;
    std::string m_error;
};

// Queues the loading of "sounds" and then of "music" on jobs.
void QueueLoadJobs(JobSet& jobs);

} // namespace Sound
