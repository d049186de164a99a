package com.corvane.voralis.kelo;

/** The task outputs of one fetch, handed out in order. */
public class KeloEnumItems {
    static {
        NativeLibrary.load();
    }

    private final long handle;

    public KeloEnumItems(long handle, boolean ownsReference) {
        this.handle = handle;
        NativeReference.register(this, handle, ownsReference, KeloEnumItems::nativeFinalize);
    }

    public long getCount() throws KeloException {
        return nativeGetCount(handle);
    }

    /** The next output; null at the end. */
    public KeloTaskOutputHandle getNext() throws KeloException {
        return nativeGetNext(handle);
    }

    public void reset() throws KeloException {
        nativeReset(handle);
    }

    public void skip(long count) throws KeloException {
        nativeSkip(handle, count);
    }

    private static native long nativeGetCount(long handle) throws KeloException;

    private static native KeloTaskOutputHandle nativeGetNext(long handle) throws KeloException;

    private static native void nativeReset(long handle) throws KeloException;

    private static native void nativeSkip(long handle, long count) throws KeloException;

    private static native void nativeFinalize(long handle);
}
