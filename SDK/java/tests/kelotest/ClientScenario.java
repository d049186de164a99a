package kelotest;

import com.corvane.voralis.kelo.ConnectionSecurityCallback;
import com.corvane.voralis.kelo.KeloConnection;
import com.corvane.voralis.kelo.KeloEnumItems;
import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloFactory;
import com.corvane.voralis.kelo.KeloSession;
import com.corvane.voralis.kelo.KeloTaskInputHandle;
import com.corvane.voralis.kelo.KeloTaskOutputHandle;
import com.corvane.voralis.kelo.SessionCallback;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * A Java client as a new user writes one, for the process tests. Argument: "exchange"
 * (messages and bytes out, the same back by fetch), "callback" (results to a
 * SessionCallback), "wrong-password" (the connect is refused), "exchange-service"
 * (five byte tasks whose outputs a Java service gives back), or "service-failure" (one task
 * that a service refuses with its own failure). Optional arguments after the
 * mode: application, user and password (default "app1", alice and her password). Prints
 * "<mode> ok" and exits 0, or prints "FAIL ..." and exits 1; a refused connect prints
 * "refused <code>".
 */
public final class ClientScenario {
    private ClientScenario() {}

    static final class Credentials implements ConnectionSecurityCallback {
        private final String user;
        private final String password;

        Credentials(String user, String password) {
            this.user = user;
            this.password = password;
        }

        @Override
        public String onGetUsername() {
            return user;
        }

        @Override
        public String onGetPassword() {
            return password;
        }

        @Override
        public String onGetAuthname() {
            return null;
        }

        @Override
        public String onGetTtl() {
            return "3600";
        }
    }

    static void check(boolean condition, String what) {
        if (!condition) {
            System.out.println("FAIL " + what);
            System.out.flush();
            System.exit(1);
        }
    }

    static void submitted(KeloTaskInputHandle handle) throws KeloException {
        check(handle.waitForSubmissionComplete(60, true) == KeloTaskInputHandle.SUBMISSION_ACCEPTED, "submission");
    }

    static void exchange(KeloConnection connection) throws KeloException {
        KeloSession withMessage = connection.createSession("s1", "type1", 0, null, new TextMessage(0, "common"), null);
        KeloSession withBytes =
                connection.createSession("s2", "type1", 0, null, new byte[] {(byte) 0xAA, (byte) 0xBB}, null);
        check(withBytes.getId() != null, "second session id");
        List<String> sent = Arrays.asList("1:one", "2:two", "3:three");
        for (int i = 0; i < 3; ++i) submitted(withMessage.sendTaskInput(new TextMessage(i + 1, sent.get(i).substring(2))));
        byte[][] bytes = {{1, 2, 3}, {(byte) 0xFF, 0, 7, 9}};
        for (byte[] input : bytes) submitted(withMessage.sendTaskInput(input));

        KeloEnumItems outputs = withMessage.fetchTaskOutput(5, KeloSession.TIMEOUT_INFINITE);
        check(outputs.getCount() == 5, "five outputs, got " + outputs.getCount());
        for (int i = 0; i < 3; ++i) {
            KeloTaskOutputHandle output = outputs.getNext();
            check(output != null && output.isSuccessful(), "output " + i);
            TextMessage message = new TextMessage(0, null);
            output.populateTaskOutput(message);
            check(sent.get(i).equals(message.toString()), "message " + i + " is " + message);
        }
        for (byte[] input : bytes) {
            KeloTaskOutputHandle output = outputs.getNext();
            check(output != null, "byte output");
            check(Arrays.equals(input, output.getTaskOutput()), "bytes " + Arrays.toString(output.getTaskOutput()));
        }
        check(outputs.getNext() == null, "end of outputs");
        withBytes.close();
        withMessage.close();
    }

    static void callback(KeloConnection connection) throws Exception {
        List<String> received = Collections.synchronizedList(new ArrayList<>());
        SessionCallback collect = new SessionCallback() {
            @Override
            public void onResponse(long taskOutputHandle, boolean ownsReference) {
                try {
                    TextMessage message = new TextMessage(0, null);
                    new KeloTaskOutputHandle(taskOutputHandle, ownsReference).populateTaskOutput(message);
                    received.add(message + "@" + Thread.currentThread().getName());
                } catch (KeloException e) {
                    received.add("error " + e.getMessage());
                }
                synchronized (received) {
                    received.notifyAll();
                }
            }

            @Override
            public void onException(String description) {
                received.add("exception " + description);
            }
        };
        // Send synchronously, receive through the callback.
        KeloSession session = connection.createSession("s3", "type1", 9, collect, (byte[]) null, null);
        for (int i = 1; i <= 3; ++i) submitted(session.sendTaskInput(new TextMessage(i, "r" + i)));
        long deadline = System.currentTimeMillis() + 60000;
        synchronized (received) {
            while (received.size() < 3 && System.currentTimeMillis() < deadline) received.wait(1000);
        }
        String worker = "@" + KeloConnection.SESSION_POOL + "-worker-0";
        check(received.equals(Arrays.asList("1:r1" + worker, "2:r2" + worker, "3:r3" + worker)),
                "callback results " + received);
        session.close();
    }

    static void exchangeWithService(KeloConnection connection) throws KeloException {
        KeloSession session = connection.createSession("s4", "javaService", 0, null, new byte[] {5}, null);
        for (int i = 0; i < 5; ++i) submitted(session.sendTaskInput(new byte[] {9, (byte) i}));
        KeloEnumItems outputs = session.fetchTaskOutput(5, 120);
        check(outputs.getCount() == 5, "five outputs, got " + outputs.getCount());
        List<String> got = new ArrayList<>();
        for (KeloTaskOutputHandle output = outputs.getNext(); output != null; output = outputs.getNext())
            got.add(Arrays.toString(output.getTaskOutput()));
        Collections.sort(got);
        check(got.equals(Arrays.asList("[9, 0]", "[9, 1]", "[9, 2]", "[9, 3]", "[9, 4]")), "outputs " + got);
        session.close();
    }

    /**
     * One task to a service that refuses it with its own failure: prints "task failed code=<code>
     * app=<code>|<type>|<message> text=<text>", the service's own failure being the cause.
     */
    static void serviceFailure(KeloConnection connection) throws KeloException {
        KeloSession session = connection.createSession("s5", "failureTest", 0, null, (byte[]) null, null);
        submitted(session.sendTaskInput(new byte[] {1}));
        KeloEnumItems outputs = session.fetchTaskOutput(1, 120);
        KeloTaskOutputHandle output = outputs.getNext();
        check(output != null && !output.isSuccessful(), "one failed output");
        KeloException failure = output.getException();
        check(failure.getCause() instanceof KeloException, "the service's failure as the cause");
        KeloException cause = (KeloException) failure.getCause();
        System.out.println("task failed code=" + failure.getErrorCode() + " app=" + cause.getErrorCode() + "|"
                + cause.getErrorType() + "|" + cause.getMessage() + " text=" + failure.getMessage());
        session.close();
    }

    public static void main(String[] args) throws Exception {
        String mode = args[0];
        String application = args.length > 1 ? args[1] : "app1";
        String user = args.length > 2 ? args[2] : "alice";
        String password = args.length > 3 ? args[3] : "alice-pw";
        if (mode.equals("wrong-password")) password = "not-her-password";
        KeloFactory.initialize();
        KeloConnection connection;
        try {
            connection = KeloFactory.connect(application, new Credentials(user, password));
        } catch (KeloException e) {
            System.out.println("refused " + e.getErrorCode());
            KeloFactory.uninitialize();
            return;
        }
        check(connection.getId() != null, "connection id");
        switch (mode) {
            case "exchange":
                exchange(connection);
                break;
            case "callback":
                callback(connection);
                break;
            case "exchange-service":
                exchangeWithService(connection);
                break;
            case "service-failure":
                serviceFailure(connection);
                break;
            default:
                check(false, "the connect of " + mode + " was not refused");
        }
        connection.close();
        KeloFactory.uninitialize();
        System.out.println(mode + " ok");
        System.out.flush();
        System.exit(0);
    }
}
