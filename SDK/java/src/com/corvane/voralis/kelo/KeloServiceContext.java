package com.corvane.voralis.kelo;

/** The service instance a container runs in: its names and directories, and its interrupts. */
public class KeloServiceContext extends CallbackContext {
    static {
        NativeLibrary.load();
    }

    KeloServiceContext(long handle) {
        super(handle);
    }

    public String getServiceName() throws KeloException {
        return nativeGetServiceName(handle());
    }

    public String getApplicationName() throws KeloException {
        return nativeGetApplicationName(handle());
    }

    public String getConsumerId() throws KeloException {
        return nativeGetConsumerId(handle());
    }

    public String getDeployDirectory() throws KeloException {
        return nativeGetDeployDirectory(handle());
    }

    /** Null when the instance manager named none. */
    public String getLogDirectory() throws KeloException {
        return nativeGetLogDirectory(handle());
    }

    /** The code sent with the answer to the running call. */
    public void setControlCode(int code) throws KeloException {
        nativeSetControlCode(handle(), code);
    }

    public KeloInterruptEvent getLastInterruptEvent() throws KeloException {
        return nativeGetLastInterruptEvent(handle());
    }

    /** Gives back the reference of an interrupt's context. */
    void finish(boolean ownsReference) {
        long handle;
        try {
            handle = handle();
        } catch (KeloException alreadyFinished) {
            return;
        }
        invalidate();
        if (ownsReference) nativeFinalize(handle);
    }

    private static native String nativeGetServiceName(long handle) throws KeloException;

    private static native String nativeGetApplicationName(long handle) throws KeloException;

    private static native String nativeGetConsumerId(long handle) throws KeloException;

    private static native String nativeGetDeployDirectory(long handle) throws KeloException;

    private static native String nativeGetLogDirectory(long handle) throws KeloException;

    private static native void nativeSetControlCode(long handle, int code) throws KeloException;

    private static native KeloInterruptEvent nativeGetLastInterruptEvent(long handle) throws KeloException;

    private static native void nativeFinalize(long handle);
}
