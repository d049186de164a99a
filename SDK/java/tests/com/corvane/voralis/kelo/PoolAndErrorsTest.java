package com.corvane.voralis.kelo;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * kelo.jar against the shipped libjnativekeloapi.so: the pools' lifecycle and a native
 * failure thrown as a KeloException. Exits non-zero on the first failed check.
 */
public final class PoolAndErrorsTest {
    private static final List<String> UNCAUGHT = Collections.synchronizedList(new ArrayList<>());

    private PoolAndErrorsTest() {}

    private static void check(boolean condition, String what) {
        if (!condition) throw new AssertionError(what);
    }

    private static void workersStartAndLeaveOnShutdown() throws Exception {
        KeloCallbackThreadPool pool = KeloCallbackThreadPool.getPool("PoolAndErrorsTest.pool", 3);
        check(pool == KeloCallbackThreadPool.getPool("PoolAndErrorsTest.pool", 7), "one pool per type name");
        check(pool.getTypeName().equals("PoolAndErrorsTest.pool"), "the pool keeps its type name");
        pool.shutdown();
        check(pool.isShutdown(), "the pool is shut down");
        check(UNCAUGHT.isEmpty(), "no worker ended with an exception: " + UNCAUGHT);
    }

    private static void noSyncObjectBeyondTheCount() {
        KeloCallbackThreadPool.nativeCreateCallbackManager(2, "PoolAndErrorsTest.direct");
        check(KeloCallbackThreadPool.nativeGetNextSyncObj("PoolAndErrorsTest.direct") != 0, "first sync object");
        check(KeloCallbackThreadPool.nativeGetNextSyncObj("PoolAndErrorsTest.direct") != 0, "second sync object");
        try {
            KeloCallbackThreadPool.nativeGetNextSyncObj("PoolAndErrorsTest.direct");
            throw new AssertionError("a third worker got a sync object of two");
        } catch (Exception e) {
            check(e instanceof KeloException, "a KeloException: " + e);
            check(((KeloException) e).getErrorCode() == 20761, "message id 20761: " + e);
        }
    }

    private static void aNativeFailureBecomesAKeloException() {
        try {
            new KeloOutputStream(0, false).writeInt(1);
            throw new AssertionError("a write through no stream succeeded");
        } catch (KeloException e) {
            check(e.getErrorCode() == 20021, "a missing argument, message id 20021: " + e.getErrorCode());
            check(e.getMessage() != null && e.getMessage().contains("handle"), "the argument is named: " + e);
        }
    }

    public static void main(String[] args) throws Exception {
        Thread.setDefaultUncaughtExceptionHandler((thread, e) -> UNCAUGHT.add(thread.getName() + ": " + e));
        workersStartAndLeaveOnShutdown();
        noSyncObjectBeyondTheCount();
        aNativeFailureBecomesAKeloException();
        System.out.println("PoolAndErrorsTest passed");
    }
}
