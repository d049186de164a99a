package com.corvane.voralis.kelo;

/** The task an invoke runs: its ids, its input and its output. */
public class KeloTaskContext extends CallbackContext {
    static {
        NativeLibrary.load();
    }

    KeloTaskContext(long handle) {
        super(handle);
    }

    public String getSessionId() throws KeloException {
        return nativeGetSessionId(handle());
    }

    public String getTaskId() throws KeloException {
        return nativeGetTaskId(handle());
    }

    /** Reads the task input into the message. */
    public void populateTaskInput(Message message) throws KeloException {
        nativePopulateTaskInput(handle(), message);
    }

    /** The task input the client gave as bytes. */
    public byte[] getTaskInput() throws KeloException {
        return nativeGetInputObjectBytes(handle());
    }

    public void setTaskOutput(Message output) throws KeloException {
        nativeSetTaskOutput(handle(), output);
    }

    public void setTaskOutput(byte[] output) throws KeloException {
        nativeSetOutputObjectBytes(handle(), output);
    }

    public void discardTaskInput() throws KeloException {
        nativeDiscardTaskInput(handle());
    }

    private static native String nativeGetSessionId(long handle) throws KeloException;

    private static native String nativeGetTaskId(long handle) throws KeloException;

    private static native void nativePopulateTaskInput(long handle, Message message) throws KeloException;

    private static native byte[] nativeGetInputObjectBytes(long handle) throws KeloException;

    private static native void nativeSetTaskOutput(long handle, Message output) throws KeloException;

    private static native void nativeSetOutputObjectBytes(long handle, byte[] output) throws KeloException;

    private static native void nativeDiscardTaskInput(long handle) throws KeloException;

    // The event that made the context gives its reference back; kept for the library's contract.
    private static native void nativeDeleteTaskContext(long handle);
}
