package com.corvane.voralis.kelo;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The Java threads that run one kind of callback: native code posts a callback to the
 * manager of the pool's type name, and one of the pool's workers runs it. One pool per
 * type name; a pool shut down stays shut down.
 */
public final class KeloCallbackThreadPool {
    static {
        NativeLibrary.load();
    }

    private static final Map<String, KeloCallbackThreadPool> POOLS = new HashMap<>();

    private final String typeName;
    private final List<KeloCallbackWorkerThread> workers = new ArrayList<>();
    private volatile boolean shutdown;

    private KeloCallbackThreadPool(String typeName) {
        this.typeName = typeName;
    }

    /** The pool of the type, made with one worker on first use. */
    public static KeloCallbackThreadPool getPool(String typeName) throws KeloException {
        return getPool(typeName, 1);
    }

    /**
     * The pool of the type; made on first use with count workers (0 counts as 1), started
     * once the native manager has its sync objects. A later call keeps the first count.
     */
    public static synchronized KeloCallbackThreadPool getPool(String typeName, int count) throws KeloException {
        KeloCallbackThreadPool pool = POOLS.get(typeName);
        if (pool != null) return pool;
        pool = new KeloCallbackThreadPool(typeName);
        nativeCreateCallbackManager(count, typeName);
        // The native manager throws before this point when it cannot be made.
        int workers = Math.max(count, 1);
        for (int i = 0; i < workers; ++i) {
            KeloCallbackWorkerThread worker = new KeloCallbackWorkerThread(pool, typeName + "-worker-" + i);
            pool.workers.add(worker);
            worker.start();
        }
        POOLS.put(typeName, pool);
        return pool;
    }

    public String getTypeName() {
        return typeName;
    }

    public boolean isShutdown() {
        return shutdown;
    }

    /** Stops the pool: waiting callbacks are not run, and every worker leaves once its callback returns. */
    public void shutdown() throws InterruptedException {
        shutdown = true;
        nativeShutdownCallbackManager(typeName);
        for (KeloCallbackWorkerThread worker : workers) worker.join();
    }

    static native void nativeCreateCallbackManager(int count, String typeName);

    static native long nativeGetNextSyncObj(String typeName);

    static native void nativeShutdownCallbackManager(String typeName);
}
