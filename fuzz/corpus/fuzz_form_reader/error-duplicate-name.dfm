object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
  end
  object PickChar1: TLabel
  end
end
