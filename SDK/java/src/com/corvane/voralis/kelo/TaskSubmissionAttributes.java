package com.corvane.voralis.kelo;

/** Named values given with a task input: its tag. */
public class TaskSubmissionAttributes {
    static {
        NativeLibrary.load();
    }

    private final long handle;

    public TaskSubmissionAttributes() throws KeloException {
        handle = nativeInitAttributes();
        NativeReference.register(this, handle, true, TaskSubmissionAttributes::nativeFinalize);
    }

    public void setMetadata(String tag) throws KeloException {
        nativeSetMetadata(handle, tag);
    }

    static long handleOf(TaskSubmissionAttributes attributes) {
        return attributes == null ? 0 : attributes.handle;
    }

    private static native long nativeInitAttributes() throws KeloException;

    private static native void nativeSetMetadata(long handle, String tag) throws KeloException;

    private static native void nativeFinalize(long handle);
}
