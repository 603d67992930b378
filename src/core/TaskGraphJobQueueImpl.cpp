/*
 * Passes jobs to the task graph and, on the main thread, takes them back to report and delete
 * them.
 */
#include "core/TaskGraphJobQueueImpl.h"

#include "core/TaskGraph.h"

Job::Handle TaskGraphJobQueueImpl::Queue(Job* job, JobClient* client) {
    // Made before queuing, since a worker may start the job at once.
    Job::Handle handle = MakeHandle(job, client);
    m_graph->QueueJob(job);
    return handle;
}

void TaskGraphJobQueueImpl::Cancel(Job* job) {
    job->MarkCancelled();
}

unsigned TaskGraphJobQueueImpl::FinishJobs() {
    unsigned finished = 0;
    while (Job* job = m_graph->PopFinishedJob()) {
        job->UnlinkHandle();
        // Checked only now, so a job cancelled after its OnRun still gets OnCancel and is not
        // counted.
        if (job->IsCancelled()) {
            job->OnCancel();
        } else {
            job->OnFinish();
            ++finished;
        }
        delete job;
    }
    return finished;
}
