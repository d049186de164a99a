package kelotest;

import com.corvane.voralis.kelo.KeloCallbackThreadPool;
import com.corvane.voralis.kelo.KeloException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/** The Java end of the native tests: pools, and what escaped into Java threads. */
public final class Probe {
    private static final List<String> UNCAUGHT = Collections.synchronizedList(new ArrayList<>());

    static {
        Thread.setDefaultUncaughtExceptionHandler((thread, e) -> UNCAUGHT.add(thread.getName() + ": " + e));
    }

    private Probe() {}

    public static void startPool(String typeName, int count) throws KeloException {
        KeloCallbackThreadPool.getPool(typeName, count);
    }

    /** Shuts the pool down and waits for its workers to leave. */
    public static void shutdownPool(String typeName) throws Exception {
        KeloCallbackThreadPool.getPool(typeName).shutdown();
    }

    /** Every exception that reached the top of a Java thread, one per line. */
    public static String uncaught() {
        synchronized (UNCAUGHT) {
            return String.join("\n", UNCAUGHT);
        }
    }

    /** Throws, for a native caller that leaves the exception pending. */
    public static void fail(String text) {
        throw new IllegalStateException(text);
    }
}
