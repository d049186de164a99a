package com.corvane.voralis.kelo;

/**
 * One worker of a callback pool: takes its sync object once, then waits for a posted
 * callback and runs it, until the pool is shut down.
 */
public final class KeloCallbackWorkerThread extends Thread {
    static {
        NativeLibrary.load();
    }

    private final KeloCallbackThreadPool pool;

    KeloCallbackWorkerThread(KeloCallbackThreadPool pool, String name) {
        super(name);
        this.pool = pool;
        setDaemon(true);
    }

    @Override
    public void run() {
        String typeName = pool.getTypeName();
        long syncObj = KeloCallbackThreadPool.nativeGetNextSyncObj(typeName);
        if (syncObj == 0) return;
        while (true) {
            nativeWaitForCallbackEvent(syncObj);
            // After a shutdown both natives return at once; the worker still reports in once more.
            nativeProcessNextCallbackEvent(typeName, syncObj);
            if (pool.isShutdown()) return;
        }
    }

    private static native void nativeWaitForCallbackEvent(long syncObj);

    private static native void nativeProcessNextCallbackEvent(String typeName, long syncObj);
}
