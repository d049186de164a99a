package com.corvane.voralis.kelo;

import java.lang.ref.Cleaner;

/** A session: task inputs go out, task outputs come back. Made by KeloConnection. */
public class KeloSession implements AutoCloseable {
    static {
        NativeLibrary.load();
    }

    /** Close flag: the session ends at the session manager. */
    public static final long CLOSE_DESTROY = 1;
    /** Close flag: only this client detaches; the session goes on. */
    public static final long CLOSE_DETACH = 2;
    /** The time-out that waits without limit. */
    public static final int TIMEOUT_INFINITE = -1;

    private final long handle;
    private final NativeOwner owner;
    private final Cleaner.Cleanable cleanable;
    private boolean closed;

    public KeloSession(long handle, boolean ownsReference, long callbackHandle, boolean ownsCallback) {
        this.handle = handle;
        this.owner = new NativeOwner(handle, ownsReference, callbackHandle, ownsCallback,
                // Dropped unclosed, the session is only detached: what it holds at the manager stays.
                h -> nativeClose(h, CLOSE_DETACH), KeloSession::nativeFinalize, KeloSession::nativeFreeCallback);
        this.cleanable = NativeLibrary.CLEANER.register(this, owner);
    }

    public String getId() throws KeloException {
        checkOpen();
        return nativeGetId(handle);
    }

    public KeloTaskInputHandle sendTaskInput(Message taskInput) throws KeloException {
        return sendTaskInput(taskInput, false, null);
    }

    public KeloTaskInputHandle sendTaskInput(Message taskInput, boolean priority, TaskSubmissionAttributes attributes)
            throws KeloException {
        checkOpen();
        return nativeSendTaskInput(handle, taskInput, priority, TaskSubmissionAttributes.handleOf(attributes));
    }

    public KeloTaskInputHandle sendTaskInput(byte[] taskInput) throws KeloException {
        return sendTaskInput(taskInput, false, null);
    }

    public KeloTaskInputHandle sendTaskInput(byte[] taskInput, boolean priority, TaskSubmissionAttributes attributes)
            throws KeloException {
        checkOpen();
        return nativeSendTaskInputBytes(handle, taskInput, priority, TaskSubmissionAttributes.handleOf(attributes));
    }

    /**
     * Waits until countMax outputs are ready or the time-out (seconds; TIMEOUT_INFINITE
     * waits without limit) passes, and gives what came.
     */
    public KeloEnumItems fetchTaskOutput(long countMax, int timeoutSeconds) throws KeloException {
        checkOpen();
        return nativeFetchTaskOutput(handle, countMax, timeoutSeconds, timeoutSeconds == TIMEOUT_INFINITE);
    }

    /** Ends the session (CLOSE_DESTROY) and gives its native reference and callback back. */
    @Override
    public void close() throws KeloException {
        close(CLOSE_DESTROY);
    }

    public void close(long closeFlags) throws KeloException {
        synchronized (this) {
            if (closed) return;
        }
        // A close kelobase refuses leaves the object open.
        nativeClose(handle, closeFlags);
        synchronized (this) {
            closed = true;
        }
        owner.markClosed();
        cleanable.clean();
    }

    private synchronized void checkOpen() throws KeloException {
        if (closed) throw new KeloException("The session is closed.", 20021);
    }

    private static native KeloTaskInputHandle nativeSendTaskInput(long handle, Message taskInput, boolean priority,
            long attributes) throws KeloException;

    private static native KeloTaskInputHandle nativeSendTaskInputBytes(long handle, byte[] taskInput,
            boolean priority, long attributes) throws KeloException;

    private static native KeloEnumItems nativeFetchTaskOutput(long handle, long countMax, int timeoutInSeconds,
            boolean skipTimeoutCheck) throws KeloException;

    private static native void nativeClose(long handle, long closeFlags) throws KeloException;

    private static native String nativeGetId(long handle) throws KeloException;

    private static native void nativeFreeCallback(long callbackHandle);

    private static native void nativeFinalize(long handle);
}
