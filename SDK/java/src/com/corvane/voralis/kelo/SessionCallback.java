package com.corvane.voralis.kelo;

/**
 * Receives a session's task results and exceptions, on a worker thread of the session
 * callback pool.
 */
public interface SessionCallback {
    /** A task result: the native handle of its task output and whether it carries a reference. */
    void onResponse(long taskOutputHandle, boolean ownsReference);

    /** A session exception, by its description. */
    void onException(String description);
}
