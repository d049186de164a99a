package kelotest;

import com.corvane.voralis.kelo.FailureException;
import com.corvane.voralis.kelo.FatalException;
import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloServiceContext;
import com.corvane.voralis.kelo.KeloSessionContext;
import com.corvane.voralis.kelo.KeloTaskContext;
import com.corvane.voralis.kelo.ServiceContainer;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/** A service container whose calls behave as the test sets them, and note what they saw. */
public final class ScriptedService extends ServiceContainer {
    /** "ok", "failure", "runtime" or "fatal". */
    public static volatile String behaviour = "ok";
    public static final List<String> CALLS = Collections.synchronizedList(new ArrayList<>());
    private static volatile KeloTaskContext lastTask;
    private static volatile KeloServiceContext lastService;

    public static void behave(String how) {
        behaviour = how;
        CALLS.clear();
    }

    private static void act(String call) throws KeloException {
        CALLS.add(call + " on " + Thread.currentThread().getName());
        switch (behaviour) {
            case "failure":
                throw new FailureException("M", 42);
            case "runtime":
                throw new RuntimeException("boom");
            case "fatal":
                throw new FatalException("F", 7);
            default:
                return;
        }
    }

    @Override
    public void createService(KeloServiceContext context) throws KeloException {
        lastService = context;
        act("createService " + context.getServiceName() + " " + context.getApplicationName() + " "
                + context.getLogDirectory());
    }

    @Override
    public void bind(KeloSessionContext context) throws KeloException {
        act("bind " + context.getSessionId());
    }

    @Override
    public void invoke(KeloTaskContext context) throws KeloException {
        lastTask = context;
        act("invoke " + context.getSessionId() + "/" + context.getTaskId());
    }

    @Override
    public void unbind() throws KeloException {
        act("unbind");
    }

    @Override
    public void destroyService() throws KeloException {
        act("destroyService");
    }

    @Override
    public void interruptService(KeloServiceContext context) throws KeloException {
        act("interruptService " + context.getLastInterruptEvent().getKind());
    }

    /** The message id a context used after its callback throws, -1 when nothing was thrown. */
    public static int useContextsAfterCallbacks() {
        int code = -1;
        try {
            lastTask.getTaskId();
        } catch (KeloException e) {
            code = e.getErrorCode();
        }
        try {
            lastService.getServiceName();
            return -1;
        } catch (KeloException e) {
            return code == e.getErrorCode() ? code : -2;
        }
    }

    public static String calls() {
        synchronized (CALLS) {
            return String.join("\n", CALLS);
        }
    }

    public void attach(String message, Class<?> exceptionClass) {
        attachErrorToThread(message, exceptionClass);
    }
}
