package com.corvane.voralis.kelo;

/** A connection, by its native handle and the handle of its security callback proxy. */
public class KeloConnection {
    private final long handle;
    private final boolean ownsReference;
    private final long callbackHandle;
    private final boolean ownsCallback;

    public KeloConnection(long handle, boolean ownsReference, long callbackHandle, boolean ownsCallback) {
        this.handle = handle;
        this.ownsReference = ownsReference;
        this.callbackHandle = callbackHandle;
        this.ownsCallback = ownsCallback;
    }

    long handle() {
        return handle;
    }

    boolean ownsReference() {
        return ownsReference;
    }

    long callbackHandle() {
        return callbackHandle;
    }

    boolean ownsCallback() {
        return ownsCallback;
    }
}
