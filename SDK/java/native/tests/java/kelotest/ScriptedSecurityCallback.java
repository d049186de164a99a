package kelotest;

import com.corvane.voralis.kelo.ConnectionSecurityCallback;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;

/**
 * Answers credential items from fixed texts; the text "throw" makes the method throw. With
 * holdUsername, the user name is answered only after a password was.
 */
public final class ScriptedSecurityCallback implements ConnectionSecurityCallback {
    private final String username;
    private final String password;
    private final String authname;
    private final String ttl;
    private final boolean holdUsername;
    private final Semaphore passwordsAnswered = new Semaphore(0);

    public ScriptedSecurityCallback(String username, String password, String authname, String ttl,
                                    boolean holdUsername) {
        this.username = username;
        this.password = password;
        this.authname = authname;
        this.ttl = ttl;
        this.holdUsername = holdUsername;
    }

    private static String answer(String text) {
        if ("throw".equals(text)) throw new IllegalArgumentException("no answer today");
        return text;
    }

    @Override
    public String onGetUsername() {
        if (holdUsername) {
            try {
                if (!passwordsAnswered.tryAcquire(60, TimeUnit.SECONDS)) return "no password was answered";
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        return answer(username);
    }

    @Override
    public String onGetPassword() {
        String text = answer(password);
        passwordsAnswered.release();
        return text;
    }

    @Override
    public String onGetAuthname() {
        return answer(authname);
    }

    @Override
    public String onGetTtl() {
        return answer(ttl);
    }
}
