package com.corvane.voralis.kelo;

/**
 * The native reference and callback proxy of a connection or a session. They are given
 * back once, when the owner is closed or becomes unreachable: the object is closed first
 * (when its user did not), then its reference goes, and the proxy last, so that nothing
 * can call the proxy any more.
 */
final class NativeOwner implements Runnable {
    interface Releaser {
        void release(long handle) throws KeloException;
    }

    private final long handle;
    private final boolean ownsReference;
    private final long callbackHandle;
    private final boolean ownsCallback;
    private final Releaser close;
    private final Releaser releaseReference;
    private final Releaser freeCallback;
    private boolean closed;
    private boolean released;

    NativeOwner(long handle, boolean ownsReference, long callbackHandle, boolean ownsCallback, Releaser close,
            Releaser releaseReference, Releaser freeCallback) {
        this.handle = handle;
        this.ownsReference = ownsReference;
        this.callbackHandle = callbackHandle;
        this.ownsCallback = ownsCallback;
        this.close = close;
        this.releaseReference = releaseReference;
        this.freeCallback = freeCallback;
    }

    /** The user closed the object. */
    synchronized void markClosed() {
        closed = true;
    }

    @Override
    public synchronized void run() {
        if (released) return;
        released = true;
        if (!closed && handle != 0) {
            try {
                close.release(handle);
            } catch (KeloException | RuntimeException ignored) {
                // Closing is best effort here: nothing is left to report it to.
            }
        }
        try {
            if (ownsReference && handle != 0) releaseReference.release(handle);
            if (ownsCallback && callbackHandle != 0) freeCallback.release(callbackHandle);
        } catch (KeloException ignored) {
            // The release natives report nothing.
        }
    }
}
