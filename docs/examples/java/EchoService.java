import com.corvane.voralis.kelo.FailureException;
import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloTaskContext;
import com.corvane.voralis.kelo.ServiceContainer;

/** A service that gives each task's input back as its output; an empty input fails the task. */
public final class EchoService extends ServiceContainer {
    @Override
    public void invoke(KeloTaskContext context) throws KeloException {
        byte[] input = context.getTaskInput();
        if (input.length == 0) throw new FailureException("an empty input", 1);
        context.setTaskOutput(input);
    }

    public static void main(String[] args) throws KeloException {
        new EchoService().run();
    }
}
