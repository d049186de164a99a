package com.corvane.voralis.kelo;

/** A submitted task input: its id, and the state of its submission. */
public class KeloTaskInputHandle {
    static {
        NativeLibrary.load();
    }

    /** Submission states. */
    public static final int SUBMISSION_PENDING = 2;
    public static final int SUBMISSION_ACCEPTED = 3;
    public static final int SUBMISSION_FAILED = 4;

    private final long handle;

    public KeloTaskInputHandle(long handle, boolean ownsReference) {
        this.handle = handle;
        NativeReference.register(this, handle, ownsReference, KeloTaskInputHandle::nativeFinalize);
    }

    public String getId() throws KeloException {
        return nativeGetId(handle);
    }

    public int getSubmissionState() throws KeloException {
        return nativeGetSubmissionState(handle);
    }

    /** The submission's failure, given and not thrown. */
    public KeloException getException() throws KeloException {
        return nativeGetException(handle);
    }

    /**
     * Waits for the submission to settle, at most the time-out (seconds; -1 without limit),
     * and gives the state: SUBMISSION_PENDING when the time ran out. With throwOnFailure a
     * failed submission throws its error.
     */
    public int waitForSubmissionComplete(int timeoutSeconds, boolean throwOnFailure) throws KeloException {
        return nativeWaitForSubmissionComplete(handle, timeoutSeconds, timeoutSeconds == KeloSession.TIMEOUT_INFINITE,
                throwOnFailure);
    }

    private static native String nativeGetId(long handle) throws KeloException;

    private static native int nativeGetSubmissionState(long handle) throws KeloException;

    private static native KeloException nativeGetException(long handle) throws KeloException;

    private static native int nativeWaitForSubmissionComplete(long handle, int timeoutInSeconds,
            boolean skipTimeoutCheck, boolean throwOnFailure) throws KeloException;

    private static native void nativeFinalize(long handle);
}
