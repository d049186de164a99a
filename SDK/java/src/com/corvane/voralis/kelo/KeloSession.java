package com.corvane.voralis.kelo;

/** A session, by its native handle and the handle of its callback proxy. */
public class KeloSession {
    private final long handle;
    private final boolean ownsReference;
    private final long callbackHandle;
    private final boolean ownsCallback;

    public KeloSession(long handle, boolean ownsReference, long callbackHandle, boolean ownsCallback) {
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
