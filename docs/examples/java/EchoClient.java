import com.corvane.voralis.kelo.ConnectionSecurityCallback;
import com.corvane.voralis.kelo.KeloConnection;
import com.corvane.voralis.kelo.KeloEnumItems;
import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloFactory;
import com.corvane.voralis.kelo.KeloSession;
import com.corvane.voralis.kelo.KeloTaskOutputHandle;
import java.nio.charset.StandardCharsets;

/**
 * Sends each argument after the application, user and password as one task
 * (the text's bytes) and prints each result as "<task id> <text>".
 * Usage: java EchoClient <application> <user> <password> <text>...
 */
public final class EchoClient {
    public static void main(String[] args) throws KeloException {
        ConnectionSecurityCallback credentials = new ConnectionSecurityCallback() {
            @Override public String onGetUsername() { return args[1]; }
            @Override public String onGetPassword() { return args[2]; }
            @Override public String onGetAuthname() { return null; }
            @Override public String onGetTtl() { return "3600"; }
        };
        KeloFactory.initialize();
        try {
            KeloConnection connection = KeloFactory.connect(args[0], credentials);
            KeloSession session = connection.createSession("echo", "ShortRunningTasks", 0, null, new byte[0], null);
            for (int i = 3; i < args.length; ++i)
                session.sendTaskInput(args[i].getBytes(StandardCharsets.UTF_8)).waitForSubmissionComplete(60, true);
            KeloEnumItems outputs = session.fetchTaskOutput(args.length - 3, 120);
            for (KeloTaskOutputHandle output = outputs.getNext(); output != null; output = outputs.getNext()) {
                if (output.isSuccessful())
                    System.out.println(output.getId() + " " + new String(output.getTaskOutput(), StandardCharsets.UTF_8));
                else
                    System.out.println("failed " + output.getId() + " " + output.getException().getMessage());
            }
            session.close();
            connection.close();
        } finally {
            KeloFactory.uninitialize();
        }
    }
}
