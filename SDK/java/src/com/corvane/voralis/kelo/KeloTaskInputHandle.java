package com.corvane.voralis.kelo;

/** A submitted task's input, by its native handle. */
public class KeloTaskInputHandle {
    private final long handle;
    private final boolean ownsReference;

    public KeloTaskInputHandle(long handle, boolean ownsReference) {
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
