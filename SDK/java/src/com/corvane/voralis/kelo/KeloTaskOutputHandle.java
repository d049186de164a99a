package com.corvane.voralis.kelo;

/** A task's result, by its native handle. */
public class KeloTaskOutputHandle {
    private final long handle;
    private final boolean ownsReference;

    public KeloTaskOutputHandle(long handle, boolean ownsReference) {
        this.handle = handle;
        this.ownsReference = ownsReference;
    }

    long handle() {
        return handle;
    }

    boolean ownsReference() {
        return ownsReference;
    }
}
