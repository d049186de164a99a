package kelotest;

import com.corvane.voralis.kelo.SessionCallback;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/** Records what a session delivers; may be told to throw from onResponse. */
public final class RecordingSessionCallback implements SessionCallback {
    private final List<String> events = Collections.synchronizedList(new ArrayList<>());
    private volatile boolean throwOnResponse;

    public void setThrowOnResponse(boolean value) {
        throwOnResponse = value;
    }

    @Override
    public void onResponse(long taskOutputHandle, boolean ownsReference) {
        events.add("response " + Long.toUnsignedString(taskOutputHandle, 16) + " " + ownsReference);
        if (throwOnResponse) throw new IllegalStateException("onResponse failed");
    }

    @Override
    public void onException(String description) {
        events.add("exception " + description);
    }

    public String events() {
        synchronized (events) {
            return String.join("|", events);
        }
    }
}
