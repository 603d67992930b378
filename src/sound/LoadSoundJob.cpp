/*
 * Walks a data folder, has DecodeClip handle each file and gathers the results in the job's own
 * members. OnFinish reads them afterwards, so the worker never touches the shared clip map.
 */
#include "sound/LoadSoundJob.h"

#include "core/FileSystem.h"
#include "core/JobSet.h"
#include "core/Log.h"
#include "sound/DecodeClip.h"

namespace Sound {

void LoadSoundJob::OnRun() {
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, m_folder,
                                          FileSystem::FileEnumerator::Recursive);
         !files.Finished(); files.Next()) {
        // Cancelling takes effect between files; a decode already begun runs to its end.
        if (IsCancelled())
            return;
        const FileSystem::FileInfo& info = files.Current();
        try {
            auto [key, clip] = DecodeClip(info.GetName(), info.GetPath(), m_isMusic);
            // An empty key marks a file to pass over, not an error.
            if (!key.empty())
                m_clips.try_emplace(std::move(key), std::move(clip));
        } catch (const ClipError& e) {
            m_error = e.what();
            return;
        }
    }
}

void LoadSoundJob::OnFinish() {
    if (!m_error.empty())
        Log::Fatal("{}", m_error);
    MergeClips(m_clips);
}

void QueueLoadJobs(JobSet& jobs) {
    jobs.Order(new LoadSoundJob("sounds", false));
    jobs.Order(new LoadSoundJob("music", true));
}

} // namespace Sound
