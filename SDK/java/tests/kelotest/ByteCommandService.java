package kelotest;

import com.corvane.voralis.kelo.FailureException;
import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloServiceContext;
import com.corvane.voralis.kelo.KeloSessionContext;
import com.corvane.voralis.kelo.KeloTaskContext;
import com.corvane.voralis.kelo.ServiceContainer;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * A Java service for the process tests. Each task input is bytes whose first byte is a
 * command: 1 answers the bytes 1 2 3; 2 answers the common data read at bind; 3 waits
 * (at most a minute) until interruptService has run and answers the interrupt's kind;
 * 4 throws FailureException; anything else answers the input. With --refuse it reads no
 * input and refuses every task with its own failure, the one the C++ test service raises
 * (SDK/cpp/tests/FailingServiceText.h). Exits 0 when the service ends, 2 when run failed.
 */
public final class ByteCommandService extends ServiceContainer {
    private volatile byte[] commonData = new byte[0];
    private volatile CountDownLatch interrupted = new CountDownLatch(1);
    private volatile int interruptKind = -1;
    private final boolean refuse;

    static final String REFUSAL_TEXT = "the ledger refused entry 17: balance below zero";
    static final int REFUSAL_CODE = 4711;

    private ByteCommandService(boolean refuse) {
        this.refuse = refuse;
    }

    @Override
    public void createService(KeloServiceContext context) throws KeloException {
        System.out.println("createService " + context.getServiceName());
    }

    @Override
    public void bind(KeloSessionContext context) throws KeloException {
        commonData = context.getCommonData();
        System.out.println("bind " + context.getSessionId() + " common=" + commonData.length);
    }

    @Override
    public void invoke(KeloTaskContext context) throws KeloException {
        if (refuse) throw new FailureException(REFUSAL_TEXT, REFUSAL_CODE);
        byte[] input = context.getTaskInput();
        switch (input[0]) {
            case 1:
                context.setTaskOutput(new byte[] {1, 2, 3});
                return;
            case 2:
                context.setTaskOutput(commonData);
                return;
            case 3:
                try {
                    if (!interrupted.await(1, TimeUnit.MINUTES)) throw new FailureException("no interrupt came", 3);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    throw new FailureException("interrupted", 3);
                }
                context.setTaskOutput(new byte[] {(byte) interruptKind});
                return;
            case 4:
                throw new FailureException("asked to fail", 4);
            default:
                context.setTaskOutput(input);
        }
    }

    @Override
    public void interruptService(KeloServiceContext context) throws KeloException {
        interruptKind = context.getLastInterruptEvent().getKind();
        System.out.println("interruptService " + interruptKind);
        interrupted.countDown();
    }

    public static void main(String[] args) {
        try {
            new ByteCommandService(args.length > 0 && args[0].equals("--refuse")).run();
            System.out.println("run returned");
            System.exit(0);
        } catch (KeloException e) {
            System.out.println("run failed: " + e.getErrorCode() + " " + e.getMessage());
            System.exit(2);
        }
    }
}
