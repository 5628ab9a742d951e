object FuzzForm: TFuzzForm
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
object TCheckBox
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
