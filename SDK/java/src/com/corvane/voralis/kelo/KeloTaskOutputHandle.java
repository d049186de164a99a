package com.corvane.voralis.kelo;

/** One task's result: its output as a Message or as bytes, or its failure. */
public class KeloTaskOutputHandle {
    static {
        NativeLibrary.load();
    }

    private final long handle;

    public KeloTaskOutputHandle(long handle, boolean ownsReference) {
        this.handle = handle;
        NativeReference.register(this, handle, ownsReference, KeloTaskOutputHandle::nativeFinalize);
    }

    public String getId() throws KeloException {
        return nativeGetId(handle);
    }

    public boolean isSuccessful() throws KeloException {
        return nativeIsSuccessful(handle);
    }

    /** The task's failure, given and not thrown. */
    public KeloException getException() throws KeloException {
        return nativeGetException(handle);
    }

    /** Reads the output into the message. */
    public void populateTaskOutput(Message message) throws KeloException {
        nativePopulateMessage(handle, message);
    }

    /** The output the service gave as bytes. */
    public byte[] getTaskOutput() throws KeloException {
        return nativeGetTaskOutputObjectBytes(handle);
    }

    private static native String nativeGetId(long handle) throws KeloException;

    private static native boolean nativeIsSuccessful(long handle) throws KeloException;

    private static native KeloException nativeGetException(long handle) throws KeloException;

    private static native byte[] nativeGetTaskOutputObjectBytes(long handle) throws KeloException;

    private static native void nativePopulateMessage(long handle, Message message) throws KeloException;

    private static native void nativeFinalize(long handle);
}
